#pragma once
// Starts the root view: the QML engine, the application window and the
// lifecycle observer. Lives for the run.
#include "core/shell/startup.h"

#include <QObject>
#include <memory>

class QQmlApplicationEngine;
class QQuickWindow;

namespace vexo {

class LifecycleObserver;

class RootView : public QObject {
    Q_OBJECT
public:
    explicit RootView(QObject* parent = nullptr);
    ~RootView() override;

    // The last start-up step: loads the root window. Fails when the QML does
    // not load.
    StepFailure start();

    // Makes the root follow AppLanguage: RootState's code (and with it the
    // text direction and the application locale) tracks AppLanguage's code,
    // and resume or a system locale change re-syncs the language. AppLanguage
    // reads the store when it is first made, so call this only once the store
    // is initialised; before start() it takes effect when the view starts.
    void followLanguage();

    QQmlApplicationEngine* engine() const { return m_engine.get(); }
    QQuickWindow* window() const { return m_window; }
    LifecycleObserver* lifecycle() const { return m_lifecycle; }

private:
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow* m_window = nullptr;
    LifecycleObserver* m_lifecycle = nullptr;
    bool m_followLanguage = false;
    bool m_languageBound = false;

    void bindLanguage();
};

} // namespace vexo
