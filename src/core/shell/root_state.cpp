#include "core/shell/root_state.h"

#include "core/base/log.h"
#include "core/focus/focus_group.h"
#include "core/focus/traversal_policy.h"

#include <QGuiApplication>
#include <QJSEngine>
#include <QLocale>
#include <QQuickItem>

namespace vexo {

bool isRightToLeftLanguage(const QString& code)
{
    static const QStringList rtl = { QStringLiteral("ar"), QStringLiteral("fa"), QStringLiteral("ur"),
        QStringLiteral("ps"), QStringLiteral("he"), QStringLiteral("ku") };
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
    , m_homePage(QStringLiteral("qrc:/qt/qml/Vexo/Shell/qml/StartPage.qml"))
    , m_policyFactory(&makeRootTraversalPolicy)
    , m_groupHook(&useRootTraversalPolicy)
{
}

RootState* RootState::instance()
{
    static RootState* state = [] {
        auto* s = new RootState(nullptr); // lives for the run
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
    if (m_isProcessInstance)
        applyToApplication();
    emit languageCodeChanged();
}

void RootState::applyToApplication()
{
    // A locale made from the code alone; the direction comes from the code list,
    // not from the locale.
    QLocale::setDefault(QLocale(m_languageCode));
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

void RootState::setContentControllerFactory(ControllerFactory factory)
{
    m_controllerFactory = std::move(factory);
}

QObject* RootState::contentController()
{
    if (!m_controller && m_controllerFactory) {
        QObject* c = m_controllerFactory();
        if (c) {
            if (!c->parent())
                c->setParent(this);
            QJSEngine::setObjectOwnership(c, QJSEngine::CppOwnership);
            m_controller = c;
            ++m_controllerConstructions;
        }
    }
    return m_controller;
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
    if (!m_traversalPolicy && m_policyFactory) {
        m_traversalPolicy = m_policyFactory(this);
        if (m_traversalPolicy)
            emit traversalPolicyChanged();
    }
    if (m_groupHook)
        m_groupHook(group, m_traversalPolicy);
}

QQuickItem* RootState::openPlayer(ItemList items, int index, QString* error)
{
    if (!m_playerHooks.open) {
        if (error)
            *error = QStringLiteral("no player in this build");
        return nullptr;
    }
    return m_playerHooks.open(std::move(items), index, error);
}

void RootState::closePlayer()
{
    if (m_playerHooks.close)
        m_playerHooks.close();
}

} // namespace vexo
