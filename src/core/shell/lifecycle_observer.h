#pragma once
// Watches the application's life cycle for the whole run: on resume it asks
// for immersive mode and then re-syncs the language; a change of the system
// locale re-syncs the language as well.
#include <QObject>
#include <functional>

namespace vexo {

class LifecycleObserver : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void()> enterImmersiveMode;
        std::function<void()> resyncLanguage; // set by the language layer
    };

    explicit LifecycleObserver(Hooks hooks, QObject* parent = nullptr);
    // Follows the application's state and its locale-change events.
    void install();
    void setResyncLanguage(std::function<void()> fn) { m_hooks.resyncLanguage = std::move(fn); }

public slots:
    void onApplicationStateChanged(Qt::ApplicationState state);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void resync();
    Hooks m_hooks;
};

} // namespace vexo
