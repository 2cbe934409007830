#pragma once
// A one-time event that several coroutines can wait for ("the profile is
// applied", "the video output is ready"). Waiters resume on a later turn of
// the event loop; opening the gate again does nothing.

#include "player/pending_reply.h"

#include <memory>
#include <vector>

namespace vexo {

class CompletionGate {
public:
    explicit CompletionGate(bool open = false)
        : m_open(open)
    {
    }

    bool isOpen() const { return m_open; }

    void open()
    {
        if (m_open)
            return;
        m_open = true;
        for (auto& w : std::exchange(m_waiters, {}))
            w->resolve(EngineReply {});
    }

    // Closes an open gate for a new round of waiting.
    void reset()
    {
        if (m_waiters.empty())
            m_open = false;
    }

    QCoro::Task<EngineReply> wait()
    {
        if (m_open)
            return readyReply(EngineReply {});
        auto reply = std::make_shared<PendingReply>();
        m_waiters.push_back(reply);
        return awaitReply(reply);
    }

private:
    bool m_open;
    std::vector<std::shared_ptr<PendingReply>> m_waiters;
};

} // namespace vexo
