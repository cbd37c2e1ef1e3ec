#pragma once
// A FIFO for tests of code that must never wait on one: should a reader still be waiting for a
// writer after the grace period, the guard lets it go (opens and closes the writing end, so that
// the reader sees an empty file) and says so. The test then fails instead of hanging.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace mirvo::testing {

class GuardedFifo {
  public:
    explicit GuardedFifo(std::filesystem::path path, double graceSeconds = 10)
        : m_path(std::move(path)) {
        if (::mkfifo(m_path.c_str(), 0600) != 0)
            throw std::runtime_error("mkfifo " + m_path.string());
        m_guard = std::thread([this, graceSeconds] { guard(graceSeconds); });
    }
    ~GuardedFifo() {
        {
            const std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_all();
        m_guard.join();
    }
    GuardedFifo(const GuardedFifo&) = delete;
    GuardedFifo& operator=(const GuardedFifo&) = delete;

    // Whether a reader was found waiting on the FIFO and let go.
    bool releasedAReader() const {
        const std::lock_guard lock(m_mutex);
        return m_released;
    }

  private:
    void guard(double graceSeconds) {
        std::unique_lock lock(m_mutex);
        if (m_wake.wait_for(lock, std::chrono::duration<double>(graceSeconds),
                            [this] { return m_done; }))
            return;
        // Opening the writing end without waiting succeeds only while a reader waits (ENXIO
        // otherwise); it may wait again at the next open, so the guard goes on until the end.
        while (!m_wake.wait_for(lock, std::chrono::milliseconds(20), [this] { return m_done; })) {
            const int fd = ::open(m_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                ::close(fd);
                m_released = true;
            }
        }
    }

    std::filesystem::path m_path;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    bool m_released = false;
    std::thread m_guard;  // last: starts once everything above exists
};

}  // namespace mirvo::testing
