#pragma once
// The application's own pool for its background work: analyses, proxies, exports, the model's
// reads and the views' renders. Never Qt's global pool: Qt's painting splits image scaling,
// conversion and large fills onto the global pool and waits for the pieces on the GUI thread, so a
// long task of ours there froze the window until it ended. Made by the first call while the
// application object lives and deleted when it goes (the deletion waits for the tasks still
// running, as the global pool's end does); none without an application object. The first call
// comes from the application's thread; later ones from any thread.
#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <mutex>

namespace mirvo::app {

namespace detail {
inline std::mutex& workPoolMutex() {
    static std::mutex mutex;
    return mutex;
}
inline QPointer<QThreadPool>& workPoolInstance() {
    static QPointer<QThreadPool> pool;
    return pool;
}
inline void deleteWorkPool() {
    QThreadPool* pool = nullptr;
    {
        const std::lock_guard lock(workPoolMutex());
        pool = workPoolInstance().data();
        workPoolInstance().clear();
    }
    delete pool;
}
}  // namespace detail

inline QThreadPool* workPool() {
    const std::lock_guard lock(detail::workPoolMutex());
    QPointer<QThreadPool>& pool = detail::workPoolInstance();
    if (!pool) {
        if (!QCoreApplication::instance()) return nullptr;
        pool = new QThreadPool;
        pool->setObjectName(QStringLiteral("mirvo work"));
        pool->setMaxThreadCount(QThread::idealThreadCount());
        qAddPostRoutine(detail::deleteWorkPool);
    }
    return pool.data();
}

}  // namespace mirvo::app
