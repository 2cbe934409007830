#pragma once
// The state behind the portal panel and the playlists page's device card:
// the portal links, the device id and key, their copy captions, and opening
// the portal in the browser (with the link put on the clipboard when no
// browser opens).
//
// Two caption modes: Each (the portal panel: each row says "copied" for its
// own 2 s) and Single (the device card: one caption at a time, moved to the
// last row copied).
#include "portal/portal_timings.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <functional>

namespace vexo {

class BackendClient;

// Opens a link outside the application and answers whether it opened; the
// application's is openExternalUrl. Tests replace it.
using UrlOpener = std::function<bool(const QUrl&)>;
void setPortalUrlOpener(UrlOpener opener); // empty: openExternalUrl again
bool openPortalLink(const QUrl& url);

class PortalPanelState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString portalUrl READ portalUrl CONSTANT)
    Q_PROPERTY(QString portalBaseUrl READ portalBaseUrl CONSTANT)
    Q_PROPERTY(QString deviceId READ deviceId CONSTANT)
    Q_PROPERTY(QString deviceKey READ deviceKey CONSTANT)
    Q_PROPERTY(bool singleCaption READ singleCaption WRITE setSingleCaption NOTIFY changed)
    Q_PROPERTY(bool idCopied READ idCopied NOTIFY changed)
    Q_PROPERTY(bool keyCopied READ keyCopied NOTIFY changed)
    // Empty, or "dev.noBrowser" translated once the browser did not open.
    Q_PROPERTY(QString linkMessage READ linkMessage NOTIFY changed)
public:
    // Over the application's backend client.
    explicit PortalPanelState(QObject* parent = nullptr);
    PortalPanelState(BackendClient* backend, PortalTimings timings, QObject* parent = nullptr);

    QString portalUrl() const { return m_portalUrl; }
    QString portalBaseUrl() const { return m_portalBaseUrl; }
    QString deviceId() const { return m_deviceId; }
    QString deviceKey() const { return m_deviceKey; }
    bool singleCaption() const { return m_single; }
    void setSingleCaption(bool single);
    bool idCopied() const { return m_idCopied; }
    bool keyCopied() const { return m_keyCopied; }
    QString linkMessage() const { return m_linkMessage; }

    // Puts the value on the clipboard and shows its caption for 2 s (a new
    // copy restarts the period).
    Q_INVOKABLE void copyId();
    Q_INVOKABLE void copyKey();
    // Opens portalUrl; when that fails, puts portalUrl (with id and key) on
    // the clipboard and sets linkMessage.
    Q_INVOKABLE void openLink();

signals:
    void changed();

private:
    void copy(const QString& value, bool& flag, QTimer& timer, bool& other, QTimer& otherTimer);

    PortalTimings m_timings;
    QString m_portalUrl;
    QString m_portalBaseUrl;
    QString m_deviceId;
    QString m_deviceKey;
    bool m_single = false;
    bool m_idCopied = false;
    bool m_keyCopied = false;
    QString m_linkMessage;
    QTimer m_idTimer;
    QTimer m_keyTimer;
};

} // namespace vexo
