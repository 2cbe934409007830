#pragma once
// Opens the player page over the current page through the root's navigation
// requests and leaves it again; one visit at a time. The opener owns the
// visit's PlayerScreenState; the page only shows it.
#include "core/models/content_item.h"
#include "player/desktop_player_host.h"
#include "player/player_screen_state.h"

#include <QObject>
#include <QPointer>
#include <functional>

namespace vexo {

class RootState;

class PlayerOpener : public QObject {
    Q_OBJECT
public:
    struct Options {
        RootState* root = nullptr; // default: RootState::instance()
        PlayerHost* host = nullptr; // not owned; default: the desktop host
        PlayerEngineFactory createEngine; // default: libmpv's engine
        PlayerTimings timings;
    };

    // The application's opener, made on first use and kept for the run.
    static PlayerOpener& instance();

    PlayerOpener();
    explicit PlayerOpener(Options options, QObject* parent = nullptr);
    ~PlayerOpener() override;

    // Ends a running visit first, then shows the page for items[index] and
    // starts the visit. Null, with the failure message's key in *error, when
    // no page stack follows the root's requests.
    PlayerScreenState* open(ItemList items, int index, QString* error = nullptr);
    // Leaves the page and ends the visit; nothing when none runs.
    void close();
    PlayerScreenState* current() const { return m_state; }

    // The engine of later visits (tests use their own).
    void setEngineFactory(PlayerEngineFactory factory);
    // The host of later visits (not owned); null: the desktop host.
    void setHost(PlayerHost* host);
    // The subtitle hooks of later visits (not owned) and what runs with each
    // new state before its visit starts (the hooks attach to it there).
    void setSubtitles(PlayerSubtitleHooks* hooks, std::function<void(PlayerScreenState*)> onVisit = {});

private:
    RootState* m_root;
    DesktopPlayerHost m_desktopHost;
    PlayerHost* m_host;
    PlayerEngineFactory m_createEngine;
    PlayerSubtitleHooks* m_subtitles = nullptr;
    std::function<void(PlayerScreenState*)> m_onVisit;
    PlayerTimings m_timings;
    QPointer<PlayerScreenState> m_state;
};

} // namespace vexo
