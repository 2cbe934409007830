#pragma once
#include "core/focus/focus_timings.h"
#include "core/focus/keys.h"

#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <optional>

class QQmlEngine;
class QJSEngine;
class QQuickItem;

namespace vexo {

class FocusNode;

// Process-wide key mode and focus highlight state.
//
// keyMode turns true at the first event (press, repeat or release) of a
// navigation key and stays true for the run. The listener that sets it is an
// application event filter, so it sees every key before the focused item, and
// it never consumes an event.
class RemoteNavigation : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool keyMode READ keyMode NOTIFY keyModeChanged)
    Q_PROPERTY(bool keyNavigationActive READ isKeyNavigationActive NOTIFY keyNavigationActiveChanged)
    Q_PROPERTY(bool listenerInstalled READ listenerInstalled NOTIFY listenerInstalledChanged)
    Q_PROPERTY(int longPressMs READ longPressMs NOTIFY timingsChanged)
    Q_PROPERTY(int tileGlowMs READ tileGlowMs NOTIFY timingsChanged)
    Q_PROPERTY(int cardGlowMs READ cardGlowMs NOTIFY timingsChanged)
    Q_PROPERTY(int ringMs READ ringMs NOTIFY timingsChanged)
public:
    enum class HighlightMode { Traditional, Touch };

    static RemoteNavigation* instance();
    static RemoteNavigation* create(QQmlEngine*, QJSEngine*);

    bool keyMode() const { return m_keyMode; }
    bool listenerInstalled() const { return m_installed; }
    static const QList<Qt::Key>& navigationKeys() { return vexo::navigationKeys(); }

    // Once per run: the application-wide key listener.
    Q_INVOKABLE void installKeyModeListener();
    // Records, once, whether the highlight mode was traditional, then keeps
    // it traditional for the rest of the run.
    Q_INVOKABLE void forceTraditionalHighlight();
    Q_INVOKABLE bool isKeyNavigationActive() const;
    std::optional<bool> highlightWasTraditional() const { return m_highlightWasTraditional; }
    // Traditional unless a touchscreen is the primary input (a touchscreen
    // and no mouse or touchpad), or traditional once forced.
    HighlightMode currentHighlightMode() const;

    // The listener's step for one key event.
    void observeKey(const QKeyEvent& e);

    // QML entry points; `target` is a FocusNode or an Item bound to one.
    Q_INVOKABLE void focusAndReveal(QObject* target);
    Q_INVOKABLE void scheduleFocusReveal(QObject* owner, QObject* target);
    // Focus the row at `index` of a ListView or GridView, building it first.
    Q_INVOKABLE bool focusViewIndex(QQuickItem* view, int index);
    static FocusNode* nodeOf(QObject* target);

    const FocusTimings& timings() const { return m_timings; }
    void setTimings(const FocusTimings& t)
    {
        m_timings = t;
        emit timingsChanged();
    }
    int longPressMs() const { return m_timings.longPressMs; }
    int tileGlowMs() const { return m_timings.tileGlowMs; }
    int cardGlowMs() const { return m_timings.cardGlowMs; }
    int ringMs() const { return m_timings.ringMs; }

    // Tests: back to the start state, with the detected input given.
    void resetForTesting(HighlightMode detected);

signals:
    void keyModeChanged();
    void keyNavigationActiveChanged();
    void listenerInstalledChanged();
    void timingsChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    RemoteNavigation() = default;
    HighlightMode detectedMode() const;
    void setKeyMode();

    bool m_keyMode = false;
    bool m_installed = false;
    bool m_forced = false;
    std::optional<bool> m_highlightWasTraditional;
    std::optional<HighlightMode> m_detectedOverride;
    FocusTimings m_timings;
};

} // namespace vexo
