#pragma once
// A one-shot answer that a coroutine can wait for. The engine resolves it
// when its acknowledgement arrives; the waiting coroutine resumes on a later
// turn of the event loop, never inside the engine's own event handling.

#include "player/engine_types.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <coroutine>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace vexo {

class PendingReply {
public:
    bool isResolved() const { return m_result.has_value(); }

    void resolve(EngineReply reply)
    {
        if (m_result)
            return;
        m_result = std::move(reply);
        if (m_waiter) {
            auto h = std::exchange(m_waiter, {});
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [h]() { h.resume(); }, Qt::QueuedConnection);
        }
    }

    struct Awaiter {
        PendingReply* reply;
        bool await_ready() const noexcept { return reply->m_result.has_value(); }
        void await_suspend(std::coroutine_handle<> h) noexcept { reply->m_waiter = h; }
        EngineReply await_resume() { return *reply->m_result; }
    };
    Awaiter operator co_await() { return Awaiter { this }; }

private:
    std::optional<EngineReply> m_result;
    std::coroutine_handle<> m_waiter;
};

// Waits for the reply; the shared pointer keeps it alive while waiting.
inline QCoro::Task<EngineReply> awaitReply(std::shared_ptr<PendingReply> reply)
{
    co_return co_await *reply;
}

inline QCoro::Task<EngineReply> readyReply(EngineReply reply)
{
    co_return reply;
}

} // namespace vexo
