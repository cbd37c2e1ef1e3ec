#include "ComposePool.h"

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace mirvo {

class ComposePool::Workers {
  public:
    explicit Workers(std::vector<FrameCompositor> compositors)
        : m_compositors(std::move(compositors)) {
        if (m_compositors.empty()) throw std::invalid_argument("a compose pool needs a compositor");
        m_threads.reserve(m_compositors.size());
        try {
            for (FrameCompositor& compositor : m_compositors)
                m_threads.emplace_back([this, &compositor] { run(compositor); });
        } catch (...) {
            stop();
            throw;
        }
    }

    ~Workers() { stop(); }

    void stop() {
        {
            const std::lock_guard lock(m_mutex);
            m_stop = true;
            m_jobs.clear();
        }
        m_changed.notify_all();
        for (std::thread& t : m_threads) t.join();
    }

    void submit(Job job) {
        std::packaged_task<QImage(FrameCompositor&)> task(std::move(job));
        m_results.push_back(task.get_future());
        {
            const std::lock_guard lock(m_mutex);
            m_jobs.push_back(std::move(task));
        }
        m_changed.notify_one();
    }

    QImage take() {
        if (m_results.empty()) throw std::logic_error("no frame queued in the compose pool");
        std::future<QImage> result = std::move(m_results.front());
        m_results.pop_front();
        return result.get();
    }

    std::size_t queued() const { return m_results.size(); }
    std::size_t threads() const { return m_threads.size(); }
    const FrameCompositor& front() const { return m_compositors.front(); }

  private:
    void run(FrameCompositor& compositor) {
        for (;;) {
            std::packaged_task<QImage(FrameCompositor&)> task;
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [&] { return m_stop || !m_jobs.empty(); });
                if (m_stop) return;
                task = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            task(compositor);  // an exception lands in the task's future
        }
    }

    std::vector<FrameCompositor> m_compositors;
    std::deque<std::future<QImage>> m_results;  // the caller's alone
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::packaged_task<QImage(FrameCompositor&)>> m_jobs;
    bool m_stop = false;
    std::vector<std::thread> m_threads;  // last: started once everything they use exists
};

ComposePool::ComposePool(std::vector<FrameCompositor> compositors)
    : m_workers(std::make_unique<Workers>(std::move(compositors))) {}

ComposePool::~ComposePool() = default;

void ComposePool::submit(Job job) {
    m_workers->submit(std::move(job));
}
QImage ComposePool::take() {
    return m_workers->take();
}
std::size_t ComposePool::queued() const {
    return m_workers->queued();
}
std::size_t ComposePool::threads() const {
    return m_workers->threads();
}
const FrameCompositor& ComposePool::front() const {
    return m_workers->front();
}

}  // namespace mirvo
