#pragma once
// Jobs for a thread pool, started with few wake-ups. Waking a pool thread is a system call, and a
// burst of jobs (a change of accent asks for eight card renders, a gallery coming into view for
// dozens of previews) would cost the asking thread one each: it wakes at most one task per burst,
// each task that takes a job wakes the next while jobs wait and fewer tasks run than the pool has
// threads, and a task runs jobs until none wait. All still run at once, as many as the pool has
// threads, in the order asked. Any thread.
#include <QObject>
#include <QThreadPool>
#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace mirvo::app {

class PoolQueue {
  public:
    // The queue of `pool`'s tasks at `priority`; it goes with the pool.
    static PoolQueue& of(QThreadPool& pool, int priority) {
        Registry& registry = Registry::instance();
        const std::lock_guard lock(registry.mutex);
        auto& queues = registry.pools[&pool];
        if (queues.empty()) {
            // Every task of the pool has finished when it says it is going.
            QObject::connect(&pool, &QObject::destroyed, [&registry, key = &pool] {
                const std::lock_guard going(registry.mutex);
                registry.pools.erase(key);
            });
        }
        auto& queue = queues[priority];
        if (!queue) queue.reset(new PoolQueue(pool, priority));
        return *queue;
    }

    void push(std::function<void()> job) { m_state->push(std::move(job)); }

  private:
    struct State : std::enable_shared_from_this<State> {
        State(QThreadPool& pool, int priority) : pool(pool), priority(priority) {}

        void push(std::function<void()> job) {
            bool wake = false;
            {
                const std::lock_guard lock(mutex);
                jobs.push_back(std::move(job));
                wake = !waking && running < threads();
                waking = waking || wake;
            }
            if (wake) start();
        }

        void start() {
            pool.start([state = shared_from_this()] { state->run(); }, priority);
        }

        void run() {
            std::unique_lock lock(mutex);
            waking = false;
            ++running;
            while (!jobs.empty()) {
                std::function<void()> job = std::move(jobs.front());
                jobs.pop_front();
                const bool wake = !waking && !jobs.empty() && running < threads();
                waking = waking || wake;
                lock.unlock();
                if (wake) start();
                job();
                job = nullptr;  // what it holds goes outside the lock
                lock.lock();
            }
            --running;
        }

        int threads() const { return std::max(1, pool.maxThreadCount()); }

        QThreadPool& pool;
        const int priority;
        std::mutex mutex;
        std::deque<std::function<void()>> jobs;
        int running = 0;  // tasks taking jobs
        // A task has been started that has not yet taken a job: it wakes the next if need be.
        bool waking = false;
    };

    struct Registry {
        static Registry& instance() {
            // Never destroyed: pools going at exit still find it.
            static auto* const registry = new Registry;
            return *registry;
        }
        std::mutex mutex;
        std::map<QThreadPool*, std::map<int, std::unique_ptr<PoolQueue>>> pools;
    };

    PoolQueue(QThreadPool& pool, int priority) : m_state(std::make_shared<State>(pool, priority)) {}

    std::shared_ptr<State> m_state;
};

}  // namespace mirvo::app
