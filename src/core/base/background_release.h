#pragma once
// Letting go of a big structure off the calling thread.
//
// A catalogue of 600,000 items takes about 50 ms to free (millions of texts
// let go one by one, and its search index's big blocks handed back to the
// system). Its last holder is mostly the UI thread, when a reload or another
// playlist replaces it: freed there, that is several frames in which the
// screen stands still. A shared structure made with inBackgroundRelease is
// freed by a worker of the global thread pool instead.
#include <QCoreApplication>
#include <QThreadPool>
#include <memory>
#include <utility>

namespace vexo {

// Runs work in a worker of the global thread pool; in place when there is
// no application (at exit, or in a program without one) or no pool.
template <class F> void runInWorker(F&& work)
{
    if (QCoreApplication::instance()) {
        if (QThreadPool* pool = QThreadPool::globalInstance()) {
            pool->start(std::forward<F>(work));
            return;
        }
    }
    work();
}

// Deletes p in a worker (runInWorker).
template <class T> void deleteInBackground(const T* p)
{
    runInWorker([p] { delete p; });
}

// A shared p that is freed by deleteInBackground when its last holder lets
// it go.
template <class T> std::shared_ptr<const T> inBackgroundRelease(T* p)
{
    return std::shared_ptr<const T>(p, [](const T* q) { deleteInBackground(q); });
}

} // namespace vexo
