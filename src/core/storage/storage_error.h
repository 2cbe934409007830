#pragma once
// Errors of the store. They derive from QException so that they cross
// QFuture and worker-thread boundaries unchanged.
#include <QByteArray>
#include <QException>
#include <QString>

namespace vexo {

class StorageError : public QException {
public:
    explicit StorageError(const QString& message)
        : m_message(message)
        , m_what(message.toUtf8())
    {
    }
    const char* what() const noexcept override { return m_what.constData(); }
    QString message() const { return m_message; }
    void raise() const override { throw *this; }
    StorageError* clone() const override { return new StorageError(*this); }

private:
    QString m_message;
    QByteArray m_what;
};

// Use of the store before init(): a broken precondition.
class StorageStateError : public StorageError {
public:
    StorageStateError()
        : StorageError(QStringLiteral("StorageService not initialized. Call init() first."))
    {
    }
    void raise() const override { throw *this; }
    StorageStateError* clone() const override { return new StorageStateError(*this); }
};

} // namespace vexo
