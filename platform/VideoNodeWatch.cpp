#include "VideoNodeWatch.h"

#include <libudev.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace mirvo::platform {

namespace {

struct UdevUnref {
    void operator()(udev* u) const noexcept { udev_unref(u); }
    void operator()(udev_monitor* m) const noexcept { udev_monitor_unref(m); }
    void operator()(udev_device* d) const noexcept { udev_device_unref(d); }
};

class UdevEvents final : public VideoNodeWatch::Events {
  public:
    // Null when udev or its monitor cannot be had.
    static std::unique_ptr<UdevEvents> open() {
        std::unique_ptr<udev, UdevUnref> context(udev_new());
        if (!context) return nullptr;
        // "udev", not "kernel": the events come once the rules made the links and set the modes.
        std::unique_ptr<udev_monitor, UdevUnref> monitor(
            udev_monitor_new_from_netlink(context.get(), "udev"));
        if (!monitor ||
            udev_monitor_filter_add_match_subsystem_devtype(monitor.get(), "video4linux", nullptr) <
                0 ||
            udev_monitor_enable_receiving(monitor.get()) < 0)
            return nullptr;
        return std::unique_ptr<UdevEvents>(new UdevEvents(std::move(context), std::move(monitor)));
    }

    int fd() const override { return udev_monitor_get_fd(m_monitor.get()); }

    bool take() override {
        bool any = false;
        // The monitor's socket does not block: no device means nothing is pending.
        while (std::unique_ptr<udev_device, UdevUnref> device{
            udev_monitor_receive_device(m_monitor.get())})
            any = true;
        return any;
    }

  private:
    UdevEvents(std::unique_ptr<udev, UdevUnref> context,
               std::unique_ptr<udev_monitor, UdevUnref> monitor)
        : m_context(std::move(context)), m_monitor(std::move(monitor)) {}

    std::unique_ptr<udev, UdevUnref> m_context;
    std::unique_ptr<udev_monitor, UdevUnref> m_monitor;  // holds its own reference to the context
};

}  // namespace

std::unique_ptr<VideoNodeWatch::Events> VideoNodeWatch::udevEvents() {
    return UdevEvents::open();
}

VideoNodeWatch::VideoNodeWatch(std::unique_ptr<Events> events, std::function<void()> changed)
    : m_events(std::move(events)), m_changed(std::move(changed)) {
    if (!m_events || !m_changed) return;
    m_wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_wake < 0) return;
    m_thread = std::thread([this] { run(); });
}

VideoNodeWatch::~VideoNodeWatch() {
    if (m_thread.joinable()) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(m_wake, &one, sizeof one);
        m_thread.join();
    }
    if (m_wake >= 0) ::close(m_wake);
}

void VideoNodeWatch::run() {
    pollfd fds[] = {{m_events->fd(), POLLIN, 0}, {m_wake, POLLIN, 0}};
    for (;;) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents) return;
        if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) return;
        if ((fds[0].revents & POLLIN) && m_events->take()) m_changed();
    }
}

}  // namespace mirvo::platform
