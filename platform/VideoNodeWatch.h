#pragma once
// Follows the video capture devices the device manager (udev) announces: a thread of its own
// waits on its events and runs `changed` on that thread once per batch of them, until the watch
// goes. udev announces a device after its rules ran, so its /dev/v4l/by-id links and permissions
// are in place by then.
#include <functional>
#include <memory>
#include <thread>

namespace mirvo::platform {

class VideoNodeWatch {
  public:
    // What the watch waits on: a descriptor that turns readable when events are pending, and a
    // read that takes all of them without blocking and says whether any was a device's.
    class Events {
      public:
        virtual ~Events() = default;
        virtual int fd() const = 0;
        virtual bool take() = 0;
    };
    // udev's announcements of video4linux devices coming, going or changing; none when no
    // monitor can be opened (no netlink socket in this sandbox).
    static std::unique_ptr<Events> udevEvents();

    // Without events the watch never runs.
    VideoNodeWatch(std::unique_ptr<Events> events, std::function<void()> changed);
    ~VideoNodeWatch();
    VideoNodeWatch(const VideoNodeWatch&) = delete;
    VideoNodeWatch& operator=(const VideoNodeWatch&) = delete;

  private:
    void run();

    std::unique_ptr<Events> m_events;
    std::function<void()> m_changed;
    int m_wake = -1;  // an eventfd the destructor writes to end the thread
    std::thread m_thread;
};

}  // namespace mirvo::platform
