#pragma once
// The device screen's state: the sync with the portal, the result line, and
// the locked playlists with their unlock flow. The page asks for the PIN
// when pinRequested comes and answers through submitPin; closeRequested
// asks the page to close (after a sync that changed the active playlist).
#include "core/i18n/translations.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <qcoro/qcorotask.h>
#include <utility>

namespace vexo {

class BackendClient;
class ContentController;

class DeviceScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // True while a sync or an unlock runs (the busy flag).
    Q_PROPERTY(bool syncing READ syncing NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(bool lastOk READ lastOk NOTIFY changed)
    // [{id, name}] of the backend's locked playlists, in list order.
    Q_PROPERTY(QVariantList locked READ locked NOTIFY changed)
public:
    struct Options {
        BackendClient* backend = nullptr; // default: the application's
        ContentController* controller = nullptr; // default: the application's
    };
    explicit DeviceScreenState(QObject* parent = nullptr);
    explicit DeviceScreenState(Options options, QObject* parent = nullptr);

    static QUrl pageUrl();

    bool syncing() const { return m_syncing; }
    // Translated when read, so a language change shows at once.
    QString message() const;
    bool lastOk() const { return m_lastOk; }
    QVariantList locked() const;

    // Registers and syncs; nothing while busy. A success that changed the
    // active playlist loads it and asks the page to close.
    Q_INVOKABLE void syncNow();
    // The page has the placeholders' ids as decimal text: QML numbers are
    // doubles, which do not hold every 64-bit id exactly.
    // The unlock button of a placeholder: asks for its PIN (nothing while busy).
    Q_INVOKABLE void unlock(const QString& id);
    // The PIN dialog's answer; a blank PIN sends nothing.
    Q_INVOKABLE void submitPin(const QString& id, const QString& pin);

    QCoro::Task<void> runSync();
    QCoro::Task<void> runUnlock(qint64 id, QString pin);

signals:
    void changed();
    void pinRequested(const QString& id, const QString& name);
    void closeRequested();

private:
    BackendClient& backend() const;
    ContentController& controller() const;
    std::optional<QString> lockedName(qint64 id) const;

    Options m_options;
    bool m_syncing = false;
    // The last result: a translation key and its placeholder values.
    std::optional<std::pair<QString, TrArgs>> m_message;
    bool m_lastOk = true;
};

} // namespace vexo
