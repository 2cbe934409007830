#include "core/base/serial_queue.h"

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
    QFuture<void> previous = m_tail;
    m_tail = ended->future();
    ++m_pending;

    auto finish = [this, result, ended](std::exception_ptr error) {
        if (error)
            result->setException(error);
        result->finish();
        --m_pending;
        ended->finish();
    };

    previous.then(this, [this, task = std::move(task), finish](QFuture<void>) {
        QFuture<void> running;
        try {
            running = task();
        } catch (...) {
            finish(std::current_exception());
            return;
        }
        running.then(this, [finish](QFuture<void> done) {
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
    });
    return resultFuture;
}

} // namespace vexo
