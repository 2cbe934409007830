/*
 * Announces notices and questions through signals and matches the answers to them by id. An
 * announced dialog stays in m_open until answer() removes it, and confirmAction() waits for the
 * confirmAnswered signal that carries its own id.
 */
#include "core/shell/dialog_service.h"

#include <QQmlEngine>
#include <qcoro/qcorosignal.h>

namespace vexo {

DialogService::DialogService(QObject* parent)
    : QObject(parent)
{
}

DialogService* DialogService::instance()
{
    static DialogService* service = new DialogService(nullptr);
    return service;
}

DialogService* DialogService::create(QQmlEngine*, QJSEngine*)
{
    DialogService* s = instance();
    // Keeps the QML engine from deleting an object that C++ callers share.
    QQmlEngine::setObjectOwnership(s, QQmlEngine::CppOwnership);
    return s;
}

void DialogService::showNotice(const QString& title, const QString& body)
{
    const int id = m_nextId++;
    m_open.insert(id, false);
    emit noticeRequested(id, title, body);
}

int DialogService::askConfirm(const QString& title)
{
    const int id = m_nextId++;
    if (!isSignalConnected(QMetaMethod::fromSignal(&DialogService::confirmRequested))) {
        // Nothing can show it: the safe answer, on the next turn.
        QMetaObject::invokeMethod(
            this, [this, id] { emit confirmAnswered(id, false); }, Qt::QueuedConnection);
        return id;
    }
    // Recorded before the signal, because a directly connected host may call answer() during the
    // emit.
    m_open.insert(id, true);
    emit confirmRequested(id, title);
    return id;
}

QCoro::Task<bool> DialogService::confirmAction(QString title)
{
    // Subscribed before asking, so an answer on the same turn is not missed.
    auto answers = qCoroSignalListener(this, &DialogService::confirmAnswered);
    const int id = askConfirm(title);
    // Several questions can be open at once, so answers with other ids are passed over.
    for (auto it = co_await answers.begin(); it != answers.end(); co_await ++it) {
        const auto [gotId, value] = *it;
        if (gotId == id)
            co_return value;
    }
    co_return false;
}

void DialogService::answer(int id, bool value)
{
    const auto it = m_open.constFind(id);
    if (it == m_open.constEnd())
        return;
    const bool isConfirm = it.value();
    // Removed before the signal goes out, so a repeated answer for this id finds nothing and is
    // ignored.
    m_open.erase(it);
    if (isConfirm)
        emit confirmAnswered(id, value);
}

} // namespace vexo
