/*
 * Holds what the root view binds to and passes on the screens' navigation requests as signals. A
 * new language code is applied to the application first, on the process instance only, and then
 * announced. Pushes and dialogs are refused when nobody is connected to their signal, so a caller
 * learns that nothing will be shown. The focus policy is made lazily, on the first
 * attachTraversalGroup().
 */
#include "core/shell/root_state.h"

#include "core/base/log.h"
#include "core/focus/focus_group.h"
#include "core/focus/traversal_policy.h"

#include <QGuiApplication>
#include <QJSEngine>
#include <QLocale>
#include <QMetaMethod>
#include <QQuickItem>

namespace vexo {

bool isRightToLeftLanguage(const QString& code)
{
    static const QStringList rtl = { QStringLiteral("ar"), QStringLiteral("fa"), QStringLiteral("ur"),
        QStringLiteral("ps"), QStringLiteral("he"), QStringLiteral("ku") };
    // Matches the whole code exactly: "ar" is right-to-left, while "ar-EG" would not be.
    return rtl.contains(code);
}

QObject* makeRootTraversalPolicy(QObject* parent)
{
    auto* policy = new RevealingTraversalPolicy(parent);
    policy->setObjectName(QStringLiteral("rootTraversalPolicy"));
    return policy;
}

void useRootTraversalPolicy(QQuickItem* group, QObject* policy)
{
    auto* focusGroup = qobject_cast<FocusTraversalGroup*>(group);
    auto* revealing = qobject_cast<RevealingTraversalPolicy*>(policy);
    if (!focusGroup || !revealing) {
        debugLog(
            QStringLiteral("[ROOT] the root group is not a focus traversal group; its own policy stays"));
        return;
    }
    focusGroup->setPolicy(revealing);
}

RootState::RootState(QObject* parent)
    : QObject(parent)
    , m_policyFactory(&makeRootTraversalPolicy)
    , m_groupHook(&useRootTraversalPolicy)
{
}

RootState* RootState::instance()
{
    static RootState* state = [] {
        auto* s = new RootState(nullptr); // lives for the run
        // Set before anyone can see the object, so the first language change already reaches the
        // application. Free-standing instances keep false and leave the global locale and
        // direction alone.
        s->m_isProcessInstance = true;
        return s;
    }();
    return state;
}

RootState* RootState::create(QQmlEngine*, QJSEngine*)
{
    RootState* s = instance();
    QJSEngine::setObjectOwnership(s, QJSEngine::CppOwnership);
    return s;
}

void RootState::setLanguageCode(const QString& code)
{
    if (m_languageCode == code)
        return;
    m_languageCode = code;
    // Done before the signal, so its listeners already find the new default locale and layout
    // direction.
    if (m_isProcessInstance)
        applyToApplication();
    emit languageCodeChanged();
}

void RootState::applyToApplication()
{
    // A locale made from the code alone; the direction comes from the code list,
    // not from the locale.
    QLocale::setDefault(QLocale(m_languageCode));
    // Layout direction needs a GUI application; under a plain QCoreApplication, or none, only the
    // locale is set.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QGuiApplication::setLayoutDirection(rightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
}

void RootState::setHomePage(const QUrl& page)
{
    if (m_homePage == page)
        return;
    m_homePage = page;
    emit homePageChanged();
}

void RootState::setTraversalPolicyFactory(PolicyFactory factory)
{
    m_policyFactory = std::move(factory);
}

void RootState::setTraversalGroupHook(TraversalGroupHook hook)
{
    m_groupHook = std::move(hook);
}

void RootState::attachTraversalGroup(QQuickItem* group)
{
    // A later group gets the same policy, so replacing the factory after this point has no effect
    // while that policy lives. A factory that returned null is tried again on the next attach.
    if (!m_traversalPolicy && m_policyFactory) {
        m_traversalPolicy = m_policyFactory(this);
        if (m_traversalPolicy)
            emit traversalPolicyChanged();
    }
    // Runs for every attached group, even with a null policy, so a hook must accept null.
    if (m_groupHook)
        m_groupHook(group, m_traversalPolicy);
}

bool RootState::requestPush(const QUrl& page, QObject* screenState)
{
    // An emit without receivers would be lost silently.
    if (!isSignalConnected(QMetaMethod::fromSignal(&RootState::pushRequested))) {
        debugLog(QStringLiteral("[ROOT] no page stack for ") + page.toString());
        return false;
    }
    // The page only borrows the state.
    if (screenState)
        QJSEngine::setObjectOwnership(screenState, QJSEngine::CppOwnership);
    emit pushRequested(page, screenState);
    return true;
}

void RootState::requestPop(QObject* screenState)
{
    emit popRequested(screenState);
}

void RootState::setScreenUrl(const QString& name, const QUrl& view)
{
    m_screenUrls.insert(name, view);
}

bool RootState::requestDialog(const QUrl& view, QObject* dialogState)
{
    if (!isSignalConnected(QMetaMethod::fromSignal(&RootState::dialogRequested))) {
        debugLog(QStringLiteral("[ROOT] no dialog layer for ") + view.toString());
        return false;
    }
    // Without this the QML engine could take ownership of a parentless state and garbage-collect
    // it while its C++ owner still uses it.
    if (dialogState)
        QJSEngine::setObjectOwnership(dialogState, QJSEngine::CppOwnership);
    emit dialogRequested(view, dialogState);
    return true;
}

} // namespace vexo
