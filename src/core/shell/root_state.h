#pragma once
// The root view's state: the language code and its text direction, the
// application title, the first page, the focus traversal group's hooks, and
// the navigation requests of the screens, which the root view's page stack
// carries out. QML sees the process instance as the singleton `RootState`.
#include <QHash>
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
public:
    using PolicyFactory = std::function<QObject*(QObject* parent)>;
    using TraversalGroupHook = std::function<void(QQuickItem* group, QObject* policy)>;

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

    // The first page of the page stack, set by the application (none until then).
    QUrl homePage() const { return m_homePage; }
    void setHomePage(const QUrl& page);

    // The focus traversal policy of the root group: made once, when the root
    // view's group attaches. Unless replaced, the factory makes the focus
    // layer's RevealingTraversalPolicy and the hook hands it to the group (a
    // FocusRoot).
    void setTraversalPolicyFactory(PolicyFactory factory);
    void setTraversalGroupHook(TraversalGroupHook hook);
    QObject* traversalPolicy() const { return m_traversalPolicy; }
    // Called by the root view with its traversal group item.
    Q_INVOKABLE void attachTraversalGroup(QQuickItem* group);

    // Navigation. A screen asks for its page (a QML component's URL) to go
    // over the current one, with its state object, which the page receives
    // as its `screenState` property; the page being left stays below it.
    // False when no page stack follows the requests (nothing is shown then).
    // The state stays the caller's.
    bool requestPush(const QUrl& page, QObject* screenState);
    // Asks for the page showing screenState to go, back to the page below;
    // nothing when that page is not the current one.
    void requestPop(QObject* screenState);
    // Dialogs. A modal dialog (a QML component's URL) goes over every page,
    // with its state as its `screenState`; the dialog closes itself when its
    // state says so or goes away. False when no window shows dialogs. The
    // state stays the caller's.
    bool requestDialog(const QUrl& view, QObject* dialogState);

    // Screens of higher areas that a lower one shows by name (the settings
    // page in the home's settings section): the application registers their
    // QML component; an unknown name gives an empty URL.
    void setScreenUrl(const QString& name, const QUrl& view);
    Q_INVOKABLE QUrl screenUrl(const QString& name) const { return m_screenUrls.value(name); }

signals:
    void languageCodeChanged();
    void homePageChanged();
    void traversalPolicyChanged();
    // Carried out by the root view's page stack.
    void pushRequested(const QUrl& page, QObject* screenState);
    void popRequested(QObject* screenState);
    // Carried out by the root view's dialog layer.
    void dialogRequested(const QUrl& view, QObject* dialogState);

private:
    void applyToApplication();

    bool m_isProcessInstance = false;
    QString m_languageCode = QStringLiteral("en");
    QUrl m_homePage;
    QHash<QString, QUrl> m_screenUrls;
    PolicyFactory m_policyFactory;
    TraversalGroupHook m_groupHook;
    QPointer<QObject> m_traversalPolicy;
};

} // namespace vexo
