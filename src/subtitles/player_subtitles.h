#pragma once
// The subtitle side of the player's hooks. The player calls these at its
// fixed points (start of a visit, every open, every item switch); the app
// area hands one instance to PlayerScreenDeps::subtitles and attaches it to
// the state it made.
//
// What the hooks need of the player is the small PlayerSubtitleTarget
// interface, so the subtitle code does not depend on the whole screen state;
// PlayerStateTarget adapts a PlayerScreenState to it.
#include "player/player_host.h"
#include "player/player_screen_state.h"
#include "subtitles/subtitle_sheet_flow.h"
#include "subtitles/subtitle_store.h"

#include <QPointer>
#include <QStringList>
#include <qcoro/qcorotask.h>

namespace vexo::subs {

class PlayerSubtitleTarget {
public:
    virtual ~PlayerSubtitleTarget() = default;
    // False once the page has left the navigation stack.
    virtual bool isShown() const = 0;
    virtual ContentItem currentItem() const = 0;
    // The item's saved subtitles and tried variant keys, for the sheet and
    // the automatic pick.
    virtual void applyRestoredSubtitleList(const QList<CachedSubtitle>& entries, const QStringList& tried)
        = 0;
    // The page the sheets show over; null when there is none.
    virtual PlayerScreenState* page() const { return nullptr; }
};

// The player's own record of a saved subtitle (language, variant, title, file).
vexo::CachedSubtitle toPlayerEntry(const CachedSubtitle& entry);

class PlayerStateTarget : public PlayerSubtitleTarget {
public:
    explicit PlayerStateTarget(PlayerScreenState* state)
        : m_state(state)
    {
    }
    bool isShown() const override { return m_state && m_state->isShown() && !m_state->isDisposed(); }
    ContentItem currentItem() const override { return m_state ? m_state->currentItem() : ContentItem {}; }
    void applyRestoredSubtitleList(const QList<CachedSubtitle>& entries, const QStringList& tried) override;
    PlayerScreenState* page() const override { return m_state; }

private:
    QPointer<PlayerScreenState> m_state;
};

class PlayerSubtitles : public PlayerSubtitleHooks {
public:
    explicit PlayerSubtitles(SubtitleStore& store)
        : m_store(store)
    {
    }
    // The page the hooks act on (not owned; it must outlive its attachment).
    void attach(PlayerSubtitleTarget* target) { m_target = target; }

    void pruneSubtitlesOnce() override;
    void resetSubtitleState() override;
    void restoreSavedSubtitle() override;

    // The sheets over the page of the attached target. A visible sync
    // prompt is answered later first.
    void openSubtitleSheet() override;
    void openAudioSheet() override;
    QUrl subtitleLayerView() const override;
    // The flow the subtitle sheet reads and drives (not owned); a flow with
    // nothing loaded when none is given.
    void setSheetFlow(SubtitleSheetFlow* flow) { m_flow = flow; }
    // The store the style rows write to; StorageService::instance() by default.
    void setStorage(StorageService* storage) { m_storage = storage; }
    // The open subtitle sheet, or null.
    class SubtitleSheetState* subtitleSheet() const;
    bool subtitleSheetOpen() const;

    // The restore's steps, awaitable (restoreSavedSubtitle starts it
    // without waiting).
    QCoro::Task<> restore();
    quint64 generation() const { return m_generation; }

private:
    SubtitleStore& m_store;
    PlayerSubtitleTarget* m_target = nullptr;
    quint64 m_generation = 0;
    SubtitleSheetFlow m_noFlow;
    SubtitleSheetFlow* m_flow = nullptr;
    StorageService* m_storage = nullptr;
    QPointer<QObject> m_subtitleSheet;
    QPointer<QObject> m_audioSheet;
};

} // namespace vexo::subs
