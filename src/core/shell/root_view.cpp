/*
 * Brings up the QML engine and root window, then attaches the window manager and lifecycle
 * observer to them. bindLanguage() can run twice during start(): before loading it feeds the
 * language code to RootState, and afterwards it gives the new observer its re-sync hook.
 * followLanguage() may come before or after start(), since each checks what the other has left.
 */
#include "core/shell/root_view.h"

#include "core/base/log.h"
#include "core/i18n/app_language.h"
#include "core/shell/lifecycle_observer.h"
#include "core/shell/root_state.h"
#include "platform/system_ui.h"
#include "platform/window_manager.h"

#include <QQmlApplicationEngine>
#include <QQuickWindow>

namespace vexo {

RootView::RootView(QObject* parent)
    : QObject(parent)
{
}

// Defined here because the unique_ptr needs the complete engine type, which the header only
// forward-declares.
RootView::~RootView() = default;

StepFailure RootView::start()
{
    if (m_window)
        return std::nullopt;
    // The first layout already has the language's direction.
    if (m_followLanguage)
        bindLanguage();
    m_engine = std::make_unique<QQmlApplicationEngine>();
    m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    QStringList warnings;
    connect(
        m_engine.get(), &QQmlApplicationEngine::warnings, this, [&warnings](const QList<QQmlError>& list) {
            for (const QQmlError& e : list)
                warnings << e.toString();
        });
    m_engine->load(QUrl(QStringLiteral("qrc:/qt/qml/Vexo/Shell/qml/AppRoot.qml")));
    // The handler holds a reference to the local warnings list, so it must be gone before start()
    // returns.
    disconnect(m_engine.get(), &QQmlApplicationEngine::warnings, this, nullptr);
    const QList<QObject*> roots = m_engine->rootObjects();
    m_window = roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(roots.first());
    if (!m_window)
        return QStringLiteral("the root view did not load: %1").arg(warnings.join(QStringLiteral("; ")));

    WindowManager::instance().attach(m_window);
    m_lifecycle = new LifecycleObserver({ [] { enterImmersiveMode(); }, {} }, this);
    m_lifecycle->install();
    if (m_followLanguage)
        bindLanguage();
    debugLog(QStringLiteral("[ROOT] root view started"));
    return std::nullopt;
}

void RootView::followLanguage()
{
    m_followLanguage = true;
    if (m_window)
        bindLanguage();
}

void RootView::bindLanguage()
{
    // Connects once only; a second connection would deliver each code change twice.
    if (!m_languageBound) {
        AppLanguage* language = AppLanguage::instance();
        RootState* root = RootState::instance();
        root->setLanguageCode(language->code());
        connect(language, &AppLanguage::codeChanged, root, &RootState::setLanguageCode);
        m_languageBound = true;
    }
    if (m_lifecycle)
        m_lifecycle->setResyncLanguage([] { AppLanguage::instance()->resyncLanguage(); });
}

} // namespace vexo
