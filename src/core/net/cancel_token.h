#pragma once
// A cancel token: cancelled at most once, with a reason text. Running
// requests that were given the token end with a cancellation error when it
// is cancelled; anybody else can watch the cancelled signal.
#include <QObject>
#include <QPointer>
#include <QString>

namespace vexo::net {

class CancelToken : public QObject {
    Q_OBJECT
public:
    explicit CancelToken(QObject* parent = nullptr);

    // Only the first call counts; later calls (and their reasons) are ignored.
    void cancel(const QString& reason);
    bool isCancelled() const { return m_cancelled; }
    // The reason of the first cancel() call; empty while not cancelled.
    QString reason() const { return m_reason; }

    // Cancel this token together with parent (with the parent's reason). A
    // parent that is already cancelled cancels this token at once. A token
    // follows at most one parent; linking again replaces the old link.
    void linkTo(CancelToken* parent);

signals:
    void cancelled(const QString& reason);

private:
    bool m_cancelled = false;
    QString m_reason;
    QPointer<CancelToken> m_parent;
    QMetaObject::Connection m_parentLink;
};

} // namespace vexo::net
