#pragma once
// The root view's state: the language code and its text direction, the
// application title, the first page, and the hooks that later parts fill
// (the content controller provider and the focus traversal group).
// QML sees the process instance as the singleton `RootState`.
#include "core/models/content_item.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <functional>

class QQmlEngine;
class QJSEngine;

namespace vexo {

// Right-to-left for "ar", "fa", "ur", "ps", "he" and "ku".
bool isRightToLeftLanguage(const QString& code);

// The root's own focus wiring: a RevealingTraversalPolicy, and the hook that
// makes it the policy of the root group (a FocusTraversalGroup).
QObject* makeRootTraversalPolicy(QObject* parent);
void useRootTraversalPolicy(QQuickItem* group, QObject* policy);

class RootState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString languageCode READ languageCode WRITE setLanguageCode NOTIFY languageCodeChanged)
    Q_PROPERTY(bool rightToLeft READ rightToLeft NOTIFY languageCodeChanged)
    Q_PROPERTY(QUrl homePage READ homePage WRITE setHomePage NOTIFY homePageChanged)
    Q_PROPERTY(QObject* traversalPolicy READ traversalPolicy NOTIFY traversalPolicyChanged)
    Q_PROPERTY(QObject* contentController READ contentController CONSTANT)
public:
    using ControllerFactory = std::function<QObject*()>;
    using PolicyFactory = std::function<QObject*(QObject* parent)>;
    using TraversalGroupHook = std::function<void(QQuickItem* group, QObject* policy)>;
    // Opening and leaving the player page, set by the application.
    struct PlayerHooks {
        std::function<QQuickItem*(ItemList items, int index, QString* error)> open;
        std::function<void()> close;
    };

    // A free-standing state (tests). The process instance also applies the
    // layout direction and default locale to the application. Not default
    // constructible, so QML takes the process instance through create().
    explicit RootState(QObject* parent);
    static RootState* instance();
    static RootState* create(QQmlEngine*, QJSEngine*);

    QString title() const { return QStringLiteral("VEXO Player Pro"); }

    QString languageCode() const { return m_languageCode; }
    void setLanguageCode(const QString& code);
    bool rightToLeft() const { return isRightToLeftLanguage(m_languageCode); }

    QUrl homePage() const { return m_homePage; }
    void setHomePage(const QUrl& page);

    // The content controller, made by the factory on the first lookup and kept
    // for the run. Null while no factory is set.
    void setContentControllerFactory(ControllerFactory factory);
    QObject* contentController();
    int contentControllerConstructions() const { return m_controllerConstructions; }

    // The focus traversal policy of the root group: made once, when the root
    // view's group attaches. Unless replaced, the factory makes the focus
    // layer's RevealingTraversalPolicy and the hook hands it to the group (a
    // FocusRoot).
    void setTraversalPolicyFactory(PolicyFactory factory);
    void setTraversalGroupHook(TraversalGroupHook hook);
    QObject* traversalPolicy() const { return m_traversalPolicy; }
    // Called by the root view with its traversal group item.
    Q_INVOKABLE void attachTraversalGroup(QQuickItem* group);

    // The player page for items[index] over the current page; the page being
    // left stays below it. Null, with the reason, while no player is wired or
    // when the page cannot be built.
    void setPlayerHooks(PlayerHooks hooks) { m_playerHooks = std::move(hooks); }
    QQuickItem* openPlayer(ItemList items, int index, QString* error = nullptr);
    // Leaves the player page (the visit ends); nothing when none is open.
    Q_INVOKABLE void closePlayer();

signals:
    void languageCodeChanged();
    void homePageChanged();
    void traversalPolicyChanged();

private:
    void applyToApplication();

    bool m_isProcessInstance = false;
    QString m_languageCode = QStringLiteral("en");
    QUrl m_homePage;
    ControllerFactory m_controllerFactory;
    QPointer<QObject> m_controller;
    int m_controllerConstructions = 0;
    PolicyFactory m_policyFactory;
    TraversalGroupHook m_groupHook;
    QPointer<QObject> m_traversalPolicy;
    PlayerHooks m_playerHooks;
};

} // namespace vexo
