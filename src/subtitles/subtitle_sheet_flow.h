#pragma once
// What the subtitle sheet reads of the player's online subtitle flow and
// what it asks of it. The defaults describe a flow that has nothing loaded
// and does nothing, so the sheet works before the flow is attached; the
// flow implements this and calls SubtitleSheetState::refresh when what it
// reports changes.
#include "subtitles/subtitle_store.h"
#include "subtitles/subtitle_types.h"

#include <QList>
#include <QString>
#include <chrono>
#include <optional>

namespace vexo::subs {

// One language of the finished search, in the flow's order.
struct OnlineLanguage {
    QString code;
    QString name;
};

class SubtitleSheetFlow {
public:
    virtual ~SubtitleSheetFlow() = default;

    // ---- the external subtitle ------------------------------------------------------
    virtual bool externalSubtitleActive() const { return false; }
    // The text set as the engine's track (empty when none).
    virtual QString externalSubtitleText() const { return {}; }
    virtual QString loadedLang() const { return {}; }
    virtual QString loadedVariantKey() const { return {}; }
    virtual std::optional<QString> loadedReleaseName() const { return std::nullopt; }
    // The video position of the first rate point, when one is set.
    virtual std::optional<std::chrono::microseconds> firstRatePoint() const { return std::nullopt; }
    virtual std::optional<double> suggestedRate() const { return std::nullopt; }
    virtual QList<CachedSubtitle> savedSubtitles() const { return {}; }
    // The sheet's message line (the flow clears it after its time); empty for none.
    virtual QString sheetMessage() const { return {}; }

    // ---- the online search ----------------------------------------------------------
    virtual std::optional<SubtitleQuery> lastSubtitleQuery() const { return std::nullopt; }
    // None before a search finished for the item.
    virtual std::optional<QList<OnlineLanguage>> onlineLanguages() const { return std::nullopt; }
    virtual QList<SubtitleOption> onlineOptions() const { return {}; }
    virtual bool searchingOnline() const { return false; }
    // Translated texts, shown as they stand.
    virtual QString onlineError() const { return {}; }
    virtual QString onlineNotice() const { return {}; }
    virtual QString timingMismatchText() const { return {}; }
    virtual QString downloadingRef() const { return {}; }
    virtual QString autoPickLang() const { return {}; }
    virtual int autoPickTotal() const { return 0; }
    virtual int autoPickTry() const { return 0; }

    // ---- actions --------------------------------------------------------------------
    // Before any choice that is not the external subtitle: when one is active,
    // delay 0, speed 1, no rate points, no suggestion, inactive, policy disarmed.
    virtual void dropExternalSubtitle() { }
    virtual void pickSavedSubtitle(const CachedSubtitle& entry, bool announce)
    {
        Q_UNUSED(entry);
        Q_UNUSED(announce);
    }
    virtual void deleteSavedSubtitle(const CachedSubtitle& entry) { Q_UNUSED(entry); }
    virtual void resetSubtitleTiming() { }
    virtual void setSubtitleSpeed(double speed) { Q_UNUSED(speed); }
    virtual void searchSubtitlesOnline() { }
    // The refresh button: forget the finished search, then search again.
    virtual void refreshOnlineSearch() { searchSubtitlesOnline(); }
    virtual void autoPickSubtitle(const QString& lang) { Q_UNUSED(lang); }
    virtual void openReleasePicker(const QString& lang) { Q_UNUSED(lang); }
    // The dark box, when the flow keeps it (true); false leaves it to the sheet.
    virtual bool setDarkBox(bool on)
    {
        Q_UNUSED(on);
        return false;
    }
    // The position-adjust mode, started from the sheet (after it closed).
    virtual void startPositionAdjust() { }
    // The sheet opened or closed (the flow's open flag and refresher).
    virtual void subtitleSheetOpened() { }
    virtual void subtitleSheetClosed() { }
};

} // namespace vexo::subs
