#pragma once
// The playlists page's state: the stored playlists as cards (the active one
// first, with its loading or error mark from the content controller), the
// selection that makes a card active and loads it, the error row, the
// provider account card, the device card's portal actions and copy rows,
// and the application version.
//
// The page asks for the device screen through deviceScreenRequested and is
// told that the playlist changed through playlistChanged (the home screen
// then shows the live section).
#include "catalogue/content/content_events.h"
#include "core/models/playlist_entry.h"
#include "portal/portal_timings.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace vexo {

class BackendClient;
class ContentController;
class StorageService;

// The address line of a card: "" for the demo; the address unchanged when
// it does not parse or has no host; else scheme, host, port and path —
// never the user info, the query or the fragment, where credentials live.
QString playlistSubtitle(const PlaylistEntry& entry);
bool isDemoPlaylist(const PlaylistEntry& entry);
// The load event that selecting entry sends.
ContentEvent selectEventFor(const PlaylistEntry& entry);

class PlaylistsPageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // [{id, name, subtitle, type, kind, isActive, isLoading, isError, accent}]
    // in reverse stored order (the active playlist first).
    Q_PROPERTY(QVariantList cards READ cards NOTIFY changed)
    Q_PROPERTY(QString countText READ countText NOTIFY changed)
    // The controller's error, translated; "" when none.
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QVariantMap account READ account NOTIFY changed)
    Q_PROPERTY(bool hasAccount READ hasAccount NOTIFY changed)
    Q_PROPERTY(QString appVersion READ appVersion CONSTANT)
public:
    struct Options {
        StorageService* storage = nullptr;
        BackendClient* backend = nullptr;
        ContentController* controller = nullptr;
    };
    explicit PlaylistsPageState(QObject* parent = nullptr);
    explicit PlaylistsPageState(Options options, QObject* parent = nullptr);

    static QUrl pageUrl();

    QVariantList cards() const;
    QString countText() const;
    QString errorText() const;
    QVariantMap account() const;
    bool hasAccount() const;
    QString appVersion() const;

    // Makes the playlist active (the store's move is done first) and sends
    // its load event; then playlistChanged.
    Q_INVOKABLE void selectPlaylist(const QString& id);
    Q_INVOKABLE void openDeviceScreen();
    // Back from the device screen: the cards follow the store again.
    Q_INVOKABLE void refresh();
    // Opens the portal page; when no browser opens, the full link goes on
    // the clipboard and a notice says so.
    Q_INVOKABLE void openPortal();

signals:
    void changed();
    void playlistChanged();
    // Push the device screen (page) over this page.
    void deviceScreenRequested(const QUrl& page);

private:
    StorageService& storage() const;
    BackendClient& backend() const;
    ContentController& controller() const;

    Options m_options;
};

} // namespace vexo
