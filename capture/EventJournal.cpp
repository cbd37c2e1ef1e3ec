#include "EventJournal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "core/Jsonl.h"

namespace mirvo::capture {

namespace {

constexpr auto kFlushPeriod = std::chrono::seconds(1);

// Writes all of `bytes`; false (with errno set) when the file refuses.
bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Pushes what was written to the disk; false (with errno set) when that failed. A file that
// cannot be synced at all (a device, or a file system that keeps no such promise) was still
// written: that is no failed write.
bool syncWritten(int fd) {
    return ::fdatasync(fd) == 0 || errno == EINVAL || errno == ENOTSUP;
}

}  // namespace

EventJournal::EventJournal(const std::filesystem::path& file,
                           std::function<void(std::exception_ptr)> onFailed)
    : m_file(file), m_onFailed(std::move(onFailed)) {
    m_fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0666);
    if (m_fd < 0)
        throw std::system_error(errno, std::generic_category(), "create " + file.string());
    m_flusher = std::make_unique<Ticker>(kFlushPeriod, [this] { flush(); });
}

EventJournal::~EventJournal() {
    close();
}

void EventJournal::append(const InputEvent& event) {
    std::string line = JSONL::encodeLine(event);
    std::lock_guard lock(m_mutex);
    if (m_open && !m_failed) m_pending += line;
}

void EventJournal::flush() {
    std::string bytes;
    {
        std::lock_guard lock(m_mutex);
        bytes.swap(m_pending);
    }
    if (bytes.empty() || m_fd < 0 || m_failed) return;
    if (!writeAll(m_fd, bytes) || !syncWritten(m_fd)) {
        const int error = errno;
        {
            std::lock_guard lock(m_mutex);
            m_failed = true;
            m_pending.clear();
        }
        if (m_onFailed)
            m_onFailed(std::make_exception_ptr(
                std::system_error(error, std::generic_category(), "write " + m_file.string())));
    }
}

void EventJournal::close() {
    if (m_flusher) m_flusher->stop();
    {
        std::lock_guard lock(m_mutex);
        m_open = false;
    }
    flush();
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

}  // namespace mirvo::capture
