#pragma once
// Follows the video nodes of a /dev tree: a thread of its own waits on inotify for videoN nodes
// being created, removed or given new permissions and for /dev/v4l/by-id links coming and going
// (udev makes those just after the node), and runs `changed` on that thread once per batch of
// such events, until the watch goes.
#include <filesystem>
#include <functional>
#include <thread>

namespace mirvo::platform {

class VideoNodeWatch {
  public:
    // A tree that cannot be watched (no inotify, no such folder) gives a watch that never runs.
    VideoNodeWatch(std::filesystem::path devRoot, std::function<void()> changed);
    ~VideoNodeWatch();
    VideoNodeWatch(const VideoNodeWatch&) = delete;
    VideoNodeWatch& operator=(const VideoNodeWatch&) = delete;

  private:
    void run();
    // Watches the by-id folder and its parent whenever they exist; idempotent.
    void arm();
    // True when the batch of events in `bytes` touched a video node or a by-id link.
    bool relevant(const char* bytes, long size);

    std::filesystem::path m_root;
    std::function<void()> m_changed;
    int m_inotify = -1;
    int m_wake = -1;  // an eventfd the destructor writes to end the thread
    int m_rootWatch = -1, m_v4lWatch = -1, m_byIdWatch = -1;
    std::thread m_thread;
};

}  // namespace mirvo::platform
