#pragma once
// What the application wires between the areas once the root view exists:
// the one ContentController behind the root's provider, and the player page
// over the root's navigator.
#include "core/models/content_item.h"
#include "player/desktop_player_host.h"
#include "player/player_screen_state.h"

#include <QObject>
#include <QPointer>

class QQuickItem;

namespace vexo {

class RootView;

// The root's provider gives the process's one ContentController (the one the
// QML singleton ContentState shows), made on the first lookup; the start
// page reads its states and sends its loads through it.
void provideContentController();

// Opens PlayerScreen over the current page of the root view's navigator and
// leaves it again; one visit at a time. The visit's engine is libmpv's
// unless a factory is given.
class PlayerLauncher : public QObject {
    Q_OBJECT
public:
    explicit PlayerLauncher(RootView& root, PlayerEngineFactory createEngine = {}, QObject* parent = nullptr);
    ~PlayerLauncher() override;

    // Ends a running visit first. Null, with the reason, when the page cannot
    // be built or pushed.
    QQuickItem* open(ItemList items, int index, QString* error = nullptr);
    void close();
    QQuickItem* current() const { return m_view; }

    // Makes this launcher the one RootState::openPlayer/closePlayer use.
    void install();

private:
    RootView& m_root;
    DesktopPlayerHost m_host;
    PlayerEngineFactory m_createEngine;
    QPointer<QQuickItem> m_view;
    bool m_installed = false;
};

} // namespace vexo
