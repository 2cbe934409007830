#pragma once
// What the player screen asks of the application around it: the window, the
// process-wide video mode, the memory monitor, the host's memory release,
// the image cache, system UI requests and the stored subtitle style. The
// defaults do nothing, so a test overrides only what it checks; the
// application hands in a host wired to its services.

#include "core/models/content_item.h"

#include <QKeyEvent>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <functional>

namespace vexo {

struct PlayerSubtitleStyle {
    double size = 36.0;
    int colorIndex = 0;
    bool darkBox = false;
    int lift = 0;
};

class PlayerHost {
public:
    virtual ~PlayerHost() = default;

    // The process-wide "video mode" (the shell then shows the page unscaled).
    virtual void setVideoModeActive(bool active) { Q_UNUSED(active); }
    // Asks the window manager for full screen on or off, without waiting.
    virtual void setFullScreen(bool on) { Q_UNUSED(on); }
    virtual void setMemoryStage(const QString& label) { Q_UNUSED(label); }
    // The host's "release memory" request. The desktop has no such channel:
    // the answer is false. Must not throw.
    virtual bool releaseMemory() { return false; }
    // Empties the application's image cache.
    virtual void clearImageCache() { }
    // Runs fn after the next frame is drawn.
    virtual void afterNextFrame(std::function<void()> fn) { QTimer::singleShot(0, std::move(fn)); }
    virtual void setPreferredLandscapeOrientations() { }
    virtual void enterImmersiveMode() { }
    // The stored subtitle style, unclamped.
    virtual PlayerSubtitleStyle storedSubtitleStyle() { return {}; }
    // Number of colours the subtitle style can choose from.
    virtual int subtitleColorCount() { return 6; }
    // Whether the item id is a favourite of the section ("live", "movie" or
    // "series"); the favourites store answers.
    virtual bool isFavorite(const QString& itemId, const QString& section)
    {
        Q_UNUSED(itemId);
        Q_UNUSED(section);
        return false;
    }
    // Adds or removes the item from the favourites; calls done afterwards.
    virtual void toggleFavorite(const ContentItem& item, std::function<void()> done)
    {
        Q_UNUSED(item);
        if (done)
            done();
    }
};

// The subtitle services the player calls. The defaults do nothing (no
// adjust mode, no prompt); the subtitle subsystem fills them in and calls
// PlayerScreenState::notifySubtitleStateChanged when what it reports changes.
class PlayerSubtitleHooks {
public:
    virtual ~PlayerSubtitleHooks() = default;
    // The object the page's views bind to for the subtitle layers; none
    // without a subtitle subsystem.
    virtual QObject* stateObject() { return nullptr; }
    // The view of those layers (it takes the page's state as `st`); empty
    // without one.
    virtual QUrl layerUrl() const { return {}; }
    virtual void pruneSubtitlesOnce() { }
    virtual void resetSubtitleState() { }
    virtual void restoreSavedSubtitle() { }
    // Every open: the external subtitle of the previous open no longer counts.
    virtual void beginOpen() { }
    virtual void updateSyncPrompt(qint64 positionUs) { Q_UNUSED(positionUs); }
    virtual void deferSyncPrompt() { }
    virtual void hideSyncPrompt() { }

    // The position-adjust mode and its keys.
    virtual bool positionAdjustMode() const { return false; }
    // Handled or not; only called while the mode is on.
    virtual bool handlePositionAdjustKey(QKeyEvent& event)
    {
        Q_UNUSED(event);
        return false;
    }
    virtual void closePositionAdjust(bool reopenSheet) { Q_UNUSED(reopenSheet); }

    // A sheet of the subtitle subsystem (subtitle sheet, audio sheet, release
    // picker) is open over the page and holds the focus.
    virtual bool sheetOpen() const { return false; }

    // The sync prompt: whether it shows, and its "later" answer.
    virtual bool syncPromptVisible() const { return false; }
    virtual QString syncPromptTitle() const { return {}; }
    virtual void answerSyncPromptLater() { }

    // Sheets and timing tools of the controls and the keys.
    virtual void openSubtitleSheet() { }
    virtual void openAudioSheet() { }
    virtual void adjustSubtitleDelay(double delta) { Q_UNUSED(delta); }
    virtual void syncNow() { }
    virtual void rateSyncPoint() { }

    // The view drawn over the picture and under the controls (the on-video
    // subtitles); it gets the page's state as `screenState`. None by default.
    virtual QUrl subtitleLayerView() const { return {}; }
};

} // namespace vexo
