#pragma once
// Runs jobs on a few threads, each thread with a context of its own (a compositor, an encoder),
// and hands the results back in the order the jobs were queued. A job's exception comes back in
// its place in that order. One caller thread; the contexts belong to the workers.
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace mirvo {

template <typename Context, typename Result>
class OrderedWorkers {
  public:
    using Job = std::function<Result(Context&)>;

    // One thread for each context; at least one context.
    explicit OrderedWorkers(std::vector<Context> contexts) : m_contexts(std::move(contexts)) {
        start();
    }
    // One thread, with this context.
    explicit OrderedWorkers(Context context) {
        m_contexts.push_back(std::move(context));
        start();
    }
    // Drops the jobs not yet begun and waits for those under way.
    ~OrderedWorkers() { stop(); }
    OrderedWorkers(const OrderedWorkers&) = delete;
    OrderedWorkers& operator=(const OrderedWorkers&) = delete;

    void submit(Job job) {
        std::packaged_task<Result(Context&)> task(std::move(job));
        m_results.push_back(task.get_future());
        {
            const std::lock_guard lock(m_mutex);
            m_jobs.push_back(std::move(task));
        }
        m_changed.notify_one();
    }

    // The oldest result not yet taken, waiting for it; its job's exception is rethrown here.
    Result take() {
        if (m_results.empty()) throw std::logic_error("no job queued");
        std::future<Result> result = std::move(m_results.front());
        m_results.pop_front();
        return result.get();
    }

    // Jobs submitted whose results are not yet taken.
    std::size_t queued() const { return m_results.size(); }
    std::size_t threads() const { return m_threads.size(); }

    // For what depends only on how the contexts were built; the answer must not touch what the
    // threads change.
    const Context& front() const { return m_contexts.front(); }

  private:
    void start() {
        if (m_contexts.empty()) throw std::invalid_argument("workers need a context");
        m_threads.reserve(m_contexts.size());
        try {
            for (Context& context : m_contexts)
                m_threads.emplace_back([this, &context] { run(context); });
        } catch (...) {
            stop();
            throw;
        }
    }

    void stop() {
        {
            const std::lock_guard lock(m_mutex);
            m_stop = true;
            m_jobs.clear();
        }
        m_changed.notify_all();
        for (std::thread& t : m_threads) t.join();
    }

    void run(Context& context) {
        for (;;) {
            std::packaged_task<Result(Context&)> task;
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [&] { return m_stop || !m_jobs.empty(); });
                if (m_stop) return;
                task = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            // An exception lands in the task's future. The task, and what its job holds (a
            // picture), goes at the end of this pass, before the next job is waited for.
            task(context);
        }
    }

    std::vector<Context> m_contexts;
    std::deque<std::future<Result>> m_results;  // the caller's alone
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::packaged_task<Result(Context&)>> m_jobs;
    bool m_stop = false;
    std::vector<std::thread> m_threads;  // last: started once everything they use exists
};

}  // namespace mirvo
