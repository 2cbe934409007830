#pragma once
// The splash screen's state and its boot sequence: the store is made ready,
// the device registers and syncs the portal playlists (within one limit at
// start-up), and then either the active playlist loads and the splash gives
// way to the home page (homeRequested), or the setup view shows: the
// first-run card (no playlist) or the broken-link card (the load failed).
//
// Every continuation after a wait checks that the state still exists and
// that its boot is still the newest; a late portal result after the limit
// sends one LoadStoredPlaylist only while the splash is still shown.
#include "core/models/xtream_account.h"
#include "portal/portal_timings.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace vexo {

class BackendClient;
class ContentController;
class StorageService;
struct PlaylistEntry;

class SplashState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool syncing READ syncing NOTIFY changed)
    Q_PROPERTY(QString syncMessage READ syncMessage NOTIFY changed)
    Q_PROPERTY(QString bootError READ bootError NOTIFY changed)
    Q_PROPERTY(bool hasBootError READ hasBootError NOTIFY changed)
    // The broken-link card: the active playlist's name ("" when none) and
    // the stored provider account (accountCardData; empty when none).
    Q_PROPERTY(QString playlistName READ playlistName NOTIFY changed)
    Q_PROPERTY(QVariantMap account READ account NOTIFY changed)
    Q_PROPERTY(bool hasAccount READ hasAccount NOTIFY changed)
public:
    struct Options {
        StorageService* storage = nullptr; // default: the application's
        BackendClient* backend = nullptr; // default: the application's
        ContentController* controller = nullptr; // default: the application's
        BootTimings timings;
        // The active playlist; default: the store's. Tests give an empty store.
        std::function<std::optional<PlaylistEntry>()> activePlaylist;
    };

    // Over the application's services (QML makes it so).
    explicit SplashState(QObject* parent = nullptr);
    explicit SplashState(Options options, QObject* parent = nullptr);
    ~SplashState() override;

    // What a state made by QML (the default constructor) uses; the
    // application leaves the defaults, a test of the page hands in its own.
    static void setDefaultOptions(Options options);

    // The page that replaces the splash; set by the application.
    static void setHomePage(const QUrl& page);
    Q_INVOKABLE static QUrl homePage();
    static QUrl pageUrl() { return QUrl(QStringLiteral("qrc:/qt/qml/Vexo/Portal/qml/SplashScreen.qml")); }

    bool loading() const { return m_loading; }
    bool syncing() const { return m_syncing; }
    // Translated when read, so a language change shows at once.
    QString syncMessage() const;
    QString bootError() const;
    bool hasBootError() const { return m_bootError.has_value(); }
    QString playlistName() const { return m_playlistName; }
    QVariantMap account() const;
    bool hasAccount() const { return m_account.has_value(); }
    // True once homeRequested was sent.
    bool left() const { return m_left; }

    // The start hook: runs the boot sequence once, without waiting.
    Q_INVOKABLE void start();
    // The first-run card's sync button (nothing while a sync runs).
    Q_INVOKABLE void syncFromFirstRun();
    // The broken-link card's retry button.
    Q_INVOKABLE void retryBoot();

    QCoro::Task<void> runBootSequence(bool syncPortal = true);
    QCoro::Task<void> syncPortalWithLimit();

signals:
    void changed();
    // Replace the splash with homePage(); no way back.
    void homeRequested();

private:
    StorageService& storage() const;
    BackendClient& backend() const;
    ContentController& controller() const;
    std::optional<PlaylistEntry> activePlaylist() const;
    void showBrokenLink(const QString& message);
    QCoro::Task<void> runSync();
    QCoro::Task<void> runRetry();

    Options m_options;
    bool m_started = false;
    bool m_loading = true;
    bool m_syncing = false;
    std::optional<QString> m_syncMessage; // a translation key
    std::optional<QString> m_bootError; // the load's message
    QString m_playlistName;
    std::optional<XtreamAccountInfo> m_account;
    bool m_left = false;
    quint64 m_bootGeneration = 0;
};

} // namespace vexo
