#pragma once
// continueIn(context, future, fn): once future has finished, runs
// fn(future) in context's thread, on a later turn of its event loop, and
// answers a future of fn's result (its exception when it throws).
//
// Unlike QFuture::then(context, ...), a context that is destroyed first is
// safe: fn never runs and the answer ends cancelled. The wait is a
// QFutureWatcher owned by context, so call this from context's thread.
#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPromise>
#include <exception>
#include <memory>
#include <type_traits>

namespace vexo {

template <typename T, typename F>
auto continueIn(QObject* context, const QFuture<T>& future, F fn)
    -> QFuture<std::invoke_result_t<F, QFuture<T>>>
{
    using R = std::invoke_result_t<F, QFuture<T>>;
    auto promise = std::make_shared<QPromise<R>>();
    promise->start();
    QFuture<R> answer = promise->future();
    auto* watcher = new QFutureWatcher<T>(context);
    QObject::connect(
        watcher, &QFutureWatcherBase::finished, context, [watcher, promise, fn = std::move(fn)]() mutable {
            // The watcher, and with it this function, goes on the next turn.
            watcher->deleteLater();
            const QFuture<T> done = watcher->future();
            try {
                if constexpr (std::is_void_v<R>)
                    fn(done);
                else
                    promise->addResult(fn(done));
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
        });
    watcher->setFuture(future);
    return answer;
}

} // namespace vexo
