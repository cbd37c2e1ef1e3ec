#pragma once
// The way back from pool tasks to a QObject on its own thread. A task keeps a copy of the handle
// (not the object), and what it posts runs later on the object's thread, or not at all once the
// object has closed the handle: a task that outlives the object then touches nothing of it.
// post() may be called from any thread; close() on the object's thread, first thing in its
// destructor.
#include <QObject>
#include <functional>
#include <memory>
#include <mutex>

namespace mirvo::app {

class QueuedResults {
  public:
    explicit QueuedResults(QObject* receiver);

    // Queues `action` to run on the receiver's thread, unless the handle is closed; an action
    // already queued when the receiver is destroyed is dropped with its pending events.
    void post(std::function<void()> action) const;
    void close();

  private:
    struct Link {
        std::mutex mutex;
        QObject* receiver = nullptr;
    };
    std::shared_ptr<Link> m_link;
};

}  // namespace mirvo::app
