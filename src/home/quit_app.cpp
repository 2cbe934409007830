#include "home/quit_app.h"

#include "core/base/log.h"
#include "core/storage/storage_service.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFuture>
#include <cstdio>
#include <cstdlib>

namespace vexo {

namespace {

// Long enough for a cache file's write, short enough that quitting never
// hangs on a stuck disk.
constexpr int kWriteWaitMs = 5000;

} // namespace

void quitApp(StorageService* storage)
{
    debugLog(QStringLiteral("[HOME] quit"));
    if (storage) {
        QFuture<void> tail = storage->writeTail();
        QDeadlineTimer deadline(kWriteWaitMs);
        // The queue's steps may finish on this thread's event loop.
        while (!tail.isFinished() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
    }
    std::fflush(nullptr);
    // Nothing runs after this: no destructors of a half-closed application.
    std::_Exit(0);
}

void quitApp()
{
    quitApp(&StorageService::instance());
}

} // namespace vexo
