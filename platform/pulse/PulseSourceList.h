#pragma once
// The audio inputs of the sound server, followed as they come and go: a PulseAudio connection of
// its own, subscribed to the server's source events, keeps the sources that are not monitors of
// outputs (id = source name, name = description) in the server's order. Reading them is a copy
// under a lock. Without a server the list is empty at once, and the connection is tried again every
// two seconds, so that a server started later is found. Any thread.
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/DeviceSource.h"

namespace mirvo::platform {

class PulseSourceList {
  public:
    // Connects, and waits up to a second for the first listing (not at all when no server is
    // there).
    PulseSourceList();
    ~PulseSourceList();
    PulseSourceList(const PulseSourceList&) = delete;
    PulseSourceList& operator=(const PulseSourceList&) = delete;

    std::vector<CaptureDevice> inputs() const;
    bool hasInput() const;

    // Runs `changed` on the connection's thread each time the inputs differ from the last ones
    // (a source added, removed or renamed; the server lost or found), until the list goes or
    // another call replaces it; an empty function stops it.
    void onChange(std::function<void()> changed);

  private:
    struct Loop;
    friend struct Loop;
    void store(std::vector<CaptureDevice> inputs);

    mutable std::mutex m_mutex;
    std::vector<CaptureDevice> m_inputs;
    std::shared_ptr<const std::function<void()>> m_changed;
    std::unique_ptr<Loop> m_loop;
};

}  // namespace mirvo::platform
