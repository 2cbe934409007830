#pragma once
// A time limit around one awaited step: when it runs out it cancels the given
// token with the reason "timeout" and remembers that it fired, so a time-out
// can be told apart from a cancellation by somebody else.
#include "core/net/cancel_token.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <chrono>

namespace vexo {

class StepLimit {
public:
    StepLimit(net::CancelToken* token, std::chrono::milliseconds limit)
        : m_token(token)
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_fired = true;
            if (m_token)
                m_token->cancel(QStringLiteral("timeout"));
        });
        m_timer.start(limit);
    }
    StepLimit(const StepLimit&) = delete;
    StepLimit& operator=(const StepLimit&) = delete;

    bool fired() const { return m_fired; }
    void stop() { m_timer.stop(); }

private:
    QPointer<net::CancelToken> m_token;
    QTimer m_timer;
    bool m_fired = false;
};

} // namespace vexo
