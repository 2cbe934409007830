#include "core/base/serial_queue.h"

#include "core/base/continue_in.h"

#include <QException>
#include <QPromise>
#include <memory>
#include <stdexcept>

namespace vexo {

namespace {

QFuture<void> completedFuture()
{
    QPromise<void> p;
    p.start();
    p.finish();
    return p.future();
}

} // namespace

SerialQueue::SerialQueue(QObject* parent)
    : QObject(parent)
    , m_tail(completedFuture())
{
}

SerialQueue::~SerialQueue() = default;

QFuture<void> SerialQueue::enqueue(Task task)
{
    auto result = std::make_shared<QPromise<void>>();
    auto ended = std::make_shared<QPromise<void>>();
    result->start();
    ended->start();
    QFuture<void> resultFuture = result->future();
    const QFuture<void> previous = m_tail;
    const bool idle = m_pending == 0;
    m_tail = ended->future();
    ++m_pending;

    // Every step below runs through continueIn on this queue: when the queue
    // goes, the steps still waiting go with it and their futures end
    // cancelled, without running.
    auto finish = [this, result, ended](std::exception_ptr error) {
        if (error)
            result->setException(error);
        result->finish();
        --m_pending;
        ended->finish();
    };
    auto start = [this, task = std::move(task), finish]() {
        QFuture<void> running;
        try {
            running = task();
        } catch (...) {
            finish(std::current_exception());
            return;
        }
        continueIn(this, running, [finish](QFuture<void> done) {
            try {
                done.waitForFinished();
                if (done.isCanceled())
                    throw std::runtime_error("task cancelled");
            } catch (...) {
                finish(std::current_exception());
                return;
            }
            finish(nullptr);
        });
    };

    if (idle)
        start();
    else
        continueIn(this, previous, [start = std::move(start)](QFuture<void>) { start(); });
    return resultFuture;
}

} // namespace vexo
