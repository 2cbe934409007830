#pragma once
// Runs the event loop for a few turns so that what objects queued before
// they went away (replies resolved on their way out, coroutine resumptions,
// deferred deletes) is delivered and the coroutines waiting on it finish.
// Called at the end of a test program, it keeps those from ending unrun.
#include <QCoreApplication>
#include <QEvent>

namespace vexo::test {

inline void drainEvents(int turns = 20)
{
    for (int i = 0; i < turns; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

} // namespace vexo::test
