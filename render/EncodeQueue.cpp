#include "EncodeQueue.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

namespace mirvo {

class EncodeQueue::Worker {
  public:
    Worker(const std::filesystem::path& file, const platform::VideoEncoderSettings& settings)
        : m_encoder(file, settings), m_thread([this] { run(); }) {}

    ~Worker() {
        {
            const std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }

    void append(QImage image, std::int64_t index) {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_pending.size() < kDepth || m_error; });
        if (m_error) std::rethrow_exception(m_error);
        m_pending.emplace_back(std::move(image), index);
        m_changed.notify_all();
    }

    void finish() {
        std::unique_lock lock(m_mutex);
        m_closing = true;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return m_done || m_error; });
        if (m_error) std::rethrow_exception(m_error);
    }

  private:
    // Two pictures waiting beside the one being encoded keep the encoder busy while the composer
    // works on the next; more would only hold more memory.
    static constexpr std::size_t kDepth = 2;

    void run() {
        try {
            for (;;) {
                std::pair<QImage, std::int64_t> next;
                {
                    std::unique_lock lock(m_mutex);
                    m_changed.wait(lock, [&] { return !m_pending.empty() || m_closing || m_stop; });
                    if (m_stop) return;
                    if (m_pending.empty()) break;  // closing, with everything encoded
                    next = std::move(m_pending.front());
                    m_pending.pop_front();
                }
                m_changed.notify_all();
                m_encoder.append(next.first, next.second);
                // Let the composer reuse the buffer as soon as possible.
                next.first = QImage();
            }
            m_encoder.finish();
            const std::lock_guard lock(m_mutex);
            m_done = true;
        } catch (...) {
            const std::lock_guard lock(m_mutex);
            m_error = std::current_exception();
        }
        m_changed.notify_all();
    }

    platform::VideoEncoder m_encoder;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::pair<QImage, std::int64_t>> m_pending;
    bool m_closing = false;
    bool m_stop = false;
    bool m_done = false;
    std::exception_ptr m_error;
    std::thread m_thread;  // last: started once everything it uses exists
};

EncodeQueue::EncodeQueue(const std::filesystem::path& file,
                         const platform::VideoEncoderSettings& settings)
    : m_worker(std::make_unique<Worker>(file, settings)) {}

EncodeQueue::~EncodeQueue() = default;

void EncodeQueue::append(QImage image, std::int64_t index) {
    m_worker->append(std::move(image), index);
}

void EncodeQueue::finish() {
    m_worker->finish();
}

}  // namespace mirvo
