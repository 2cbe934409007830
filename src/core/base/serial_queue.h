#pragma once
// A queue of asynchronous tasks that run one after another: a task starts
// only when the previous one has ended, and a task that fails does not stop
// the tasks queued after it. Each enqueue answers a future that carries that
// task's own result (its exception when it failed).
//
// An idle queue calls a new task at once, inside enqueue; a busy one calls it
// on an event-loop turn after the task before it has ended.
//
// Destroying the queue drops the tasks that have not been called yet and
// stops waiting for the one that runs: none of them is called or followed
// up afterwards, and their futures (and tail()) end cancelled.
//
// Use from one thread (the thread the queue lives in).
#include <QFuture>
#include <QObject>
#include <functional>

namespace vexo {

class SerialQueue : public QObject {
    Q_OBJECT
public:
    using Task = std::function<QFuture<void>()>;

    explicit SerialQueue(QObject* parent = nullptr);
    ~SerialQueue() override;

    // Queues task; it is called once every earlier task has ended. An
    // exception thrown by the call itself fails this task only.
    QFuture<void> enqueue(Task task);

    // Completes when every task queued so far has ended; never fails.
    QFuture<void> tail() const { return m_tail; }

    // Tasks queued and not yet ended.
    int pending() const { return m_pending; }

private:
    QFuture<void> m_tail;
    int m_pending = 0;
};

} // namespace vexo
