#pragma once
// Runs the event loop at full speed until pred holds or the time is up.
// (QTest::qWaitFor sleeps 10 ms between rounds, which adds up for code that
// takes one loop turn per engine acknowledgement.)

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <functional>

namespace vexo::test {

inline bool waitUntil(const std::function<bool()>& pred, int timeoutMs = 5000)
{
    if (pred())
        return true;
    QEventLoop loop;
    QElapsedTimer clock;
    clock.start();
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&]() {
        if (pred() || clock.elapsed() > timeoutMs)
            loop.quit();
    });
    poll.start();
    loop.exec();
    return pred();
}

} // namespace vexo::test
