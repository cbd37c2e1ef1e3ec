#include "VideoNodeWatch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace mirvo::platform {

namespace {

// Nodes appear and go, change hands (udev sets their group and mode after the kernel made them)
// and, for links, get replaced.
constexpr std::uint32_t kNodeEvents =
    IN_CREATE | IN_DELETE | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO;

}  // namespace

VideoNodeWatch::VideoNodeWatch(std::filesystem::path devRoot, std::function<void()> changed)
    : m_root(std::move(devRoot)), m_changed(std::move(changed)) {
    m_inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    m_wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_inotify >= 0) m_rootWatch = ::inotify_add_watch(m_inotify, m_root.c_str(), kNodeEvents);
    if (m_inotify < 0 || m_wake < 0 || m_rootWatch < 0 || !m_changed) return;
    arm();
    m_thread = std::thread([this] { run(); });
}

VideoNodeWatch::~VideoNodeWatch() {
    if (m_thread.joinable()) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(m_wake, &one, sizeof one);
        m_thread.join();
    }
    if (m_inotify >= 0) ::close(m_inotify);
    if (m_wake >= 0) ::close(m_wake);
}

void VideoNodeWatch::arm() {
    if (m_v4lWatch < 0)
        m_v4lWatch = ::inotify_add_watch(m_inotify, (m_root / "v4l").c_str(), IN_CREATE);
    if (m_byIdWatch < 0)
        m_byIdWatch =
            ::inotify_add_watch(m_inotify, (m_root / "v4l" / "by-id").c_str(), kNodeEvents);
}

bool VideoNodeWatch::relevant(const char* bytes, long size) {
    bool touched = false;
    for (long at = 0; at < size;) {
        inotify_event event;
        std::memcpy(&event, bytes + at, sizeof event);
        const std::string_view name(bytes + at + sizeof event,
                                    ::strnlen(bytes + at + sizeof event, event.len));
        at += static_cast<long>(sizeof event + event.len);
        // A folder removed (the last camera's links gone) is watched again when it comes back.
        if (event.mask & IN_IGNORED) {
            if (event.wd == m_v4lWatch) m_v4lWatch = -1;
            if (event.wd == m_byIdWatch) m_byIdWatch = -1;
            continue;
        }
        if (event.wd == m_rootWatch)
            touched |= name.starts_with("video");
        else if (event.wd == m_byIdWatch)
            touched = true;
    }
    return touched;
}

void VideoNodeWatch::run() {
    // inotify's records are aligned for the struct they start with.
    alignas(inotify_event) char buffer[16 * 1024];
    pollfd fds[] = {{m_inotify, POLLIN, 0}, {m_wake, POLLIN, 0}};
    for (;;) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents) return;
        if (!(fds[0].revents & POLLIN)) continue;
        bool touched = false;
        long size;
        while ((size = ::read(m_inotify, buffer, sizeof buffer)) > 0)
            touched |= relevant(buffer, size);
        // The by-id folder (and the v4l folder above it) may have been made meanwhile: a link
        // made in it before it was watched is found by the scan this batch leads to.
        const bool byIdWatched = m_byIdWatch >= 0;
        arm();
        touched |= !byIdWatched && m_byIdWatch >= 0;
        if (touched) m_changed();
    }
}

}  // namespace mirvo::platform
