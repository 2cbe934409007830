#pragma once
// The start page's state: it asks the content controller for the stored
// playlist once the page is first shown, says what the catalogue is doing
// (loading, the loaded playlist with its counts, or the error with a retry),
// and opens the player and the language screen. The page's QML binds to the
// catalogue's QML adapter (`content`) for the state itself and to this class
// for every text and decision.
#include "catalogue/content/content_qml.h"
#include "core/focus/focus_node.h"
#include "home/player_opener.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace vexo {

class StartPageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString notice READ notice NOTIFY changed)
    // The catalogue's state as QML sees it everywhere (ContentState).
    Q_PROPERTY(vexo::ContentStateAdapter* content READ content CONSTANT)
    // The common loading text, the playlist's name, the error's text, or the
    // note that nothing is loaded.
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    // While loaded: [{label, count}] for live items, films, series and
    // categories.
    Q_PROPERTY(QVariantList counts READ counts NOTIFY changed)
    Q_PROPERTY(bool canRetry READ canRetry NOTIFY changed)
    Q_PROPERTY(bool canPlay READ canPlay NOTIFY changed)
    // Why the last play did not open the player; empty otherwise.
    Q_PROPERTY(QString playerError READ playerError NOTIFY changed)
    Q_PROPERTY(QString playLabel READ playLabel NOTIFY changed)
    Q_PROPERTY(QString languageLabel READ languageLabel NOTIFY changed)
    Q_PROPERTY(QString retryLabel READ retryLabel NOTIFY changed)
    Q_PROPERTY(vexo::FocusNode* playNode READ playNode CONSTANT)
    Q_PROPERTY(vexo::FocusNode* languageNode READ languageNode CONSTANT)
    Q_PROPERTY(vexo::FocusNode* retryNode READ retryNode CONSTANT)
public:
    // Over the application's catalogue and player (the page's QML makes it so).
    explicit StartPageState(QObject* parent = nullptr);
    // Over the given ones (tests); neither is owned.
    StartPageState(ContentStateAdapter* content, PlayerOpener* player, QObject* parent = nullptr);
    ~StartPageState() override;

    // The page's QML component.
    static QUrl pageUrl() { return QUrl(QStringLiteral("qrc:/qt/qml/Vexo/Home/qml/StartPage.qml")); }

    QString title() const;
    QString notice() const;
    ContentStateAdapter* content() const { return m_content; }
    QString statusText() const;
    QVariantList counts() const;
    bool canRetry() const;
    bool canPlay() const;
    QString playerError() const;
    QString playLabel() const;
    QString languageLabel() const;
    QString retryLabel() const;
    FocusNode* playNode() const { return m_playNode; }
    FocusNode* languageNode() const { return m_languageNode; }
    FocusNode* retryNode() const { return m_retryNode; }

    // The page became the current one. The first time it sends the stored
    // load and focuses the first button; later, the page's FocusScope gives
    // focus back to the button that had it.
    Q_INVOKABLE void shown();
    // Sends the stored load again (only while an error shows).
    Q_INVOKABLE void retry();
    // Opens the player on the shown items at index 0; nothing while there
    // are none.
    Q_INVOKABLE void play();
    // Asks the page to show the language screen.
    Q_INVOKABLE void openLanguage();

signals:
    void changed();
    void languageScreenRequested();

private:
    void sendLoad();

    QPointer<ContentStateAdapter> m_content;
    QPointer<PlayerOpener> m_player;
    bool m_started = false;
    // The failure message of the last play (a translation key), or empty.
    QString m_playerError;
    FocusNode* m_playNode;
    FocusNode* m_languageNode;
    FocusNode* m_retryNode;
};

} // namespace vexo
