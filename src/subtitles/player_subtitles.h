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

    // The restore's steps, awaitable (restoreSavedSubtitle starts it
    // without waiting).
    QCoro::Task<> restore();
    quint64 generation() const { return m_generation; }

private:
    SubtitleStore& m_store;
    PlayerSubtitleTarget* m_target = nullptr;
    quint64 m_generation = 0;
};

} // namespace vexo::subs
