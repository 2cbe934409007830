#pragma once
// Runs a task to its end on the event loop; a task that does not finish in
// time ends the test program.

#include "wait_until.h"

#include <QCoreApplication>
#include <optional>
#include <qcoro/qcorotask.h>

namespace vexo::test {

template <typename T> T runTask(QCoro::Task<T> task, int timeoutMs = 10000)
{
    std::optional<T> result;
    QCoro::connect(std::move(task), qApp, [&](T value) { result = std::move(value); });
    if (!waitUntil([&] { return result.has_value(); }, timeoutMs))
        qFatal("task did not finish");
    return *result;
}

inline void runTask(QCoro::Task<> task, int timeoutMs = 10000)
{
    bool done = false;
    QCoro::connect(std::move(task), qApp, [&]() { done = true; });
    if (!waitUntil([&] { return done; }, timeoutMs))
        qFatal("task did not finish");
}

} // namespace vexo::test
