#pragma once
// Work the user waits for (an export, a GIF, the selected recording's preview) goes ahead of
// whatever waits in the work pool, on a thread of its own even while background analyses (of
// recordings the user may have left, taking minutes) hold every thread; the pool gives that
// thread back when the work ends. Reserving a thread is not enough: a reserved thread is still
// queued behind the running tasks once they fill the pool. Once the application object is gone
// there is no pool, and nothing starts. Any thread.
#include <QThreadPool>
#include <functional>
#include <limits>
#include <utility>

#include "app/model/system/WorkPool.h"

namespace mirvo::app {

inline void startUserWork(std::function<void()> work) {
    QThreadPool* pool = workPool();
    if (!pool) return;
    pool->start(
        [work = std::move(work), pool] {
            work();
            pool->setMaxThreadCount(pool->maxThreadCount() - 1);
        },
        std::numeric_limits<int>::max());
    // Started at once when the pool had room; else first in the queue, and the thread added here
    // takes it.
    pool->setMaxThreadCount(pool->maxThreadCount() + 1);
}

}  // namespace mirvo::app
