#pragma once
// The audio inputs of the sound server, followed as they come and go: a PulseAudio connection of
// its own, subscribed to the server's source events, keeps the sources that are not monitors of
// outputs (id = source name, name = description) in the server's order. Reading them is a copy
// under a lock. Without a server the list is empty at once, and the connection is tried again every
// two seconds, so that a server started later is found. One list serves the whole process (see
// shared()). Any thread.
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/DeviceSource.h"

namespace mirvo::platform {

class PulseSourceList {
  public:
    // The process's list, made at the first call (which waits up to a second for the first
    // listing; not at all when no server is there) and kept while anyone holds it: every reader
    // of the inputs shares one connection and its thread.
    static std::shared_ptr<PulseSourceList> shared();

    ~PulseSourceList();
    PulseSourceList(const PulseSourceList&) = delete;
    PulseSourceList& operator=(const PulseSourceList&) = delete;

    std::vector<CaptureDevice> inputs() const;
    bool hasInput() const;

    // Runs its handler while it lives. Its end waits for a run under way, so a handler must not
    // end its own watch; the list outlives its watches.
    class Watch {
      public:
        ~Watch();
        Watch(const Watch&) = delete;
        Watch& operator=(const Watch&) = delete;

      private:
        friend class PulseSourceList;
        using Handlers = std::list<std::function<void()>>;
        Watch(PulseSourceList& list, Handlers::iterator handler)
            : m_list(list), m_handler(handler) {}
        PulseSourceList& m_list;
        Handlers::iterator m_handler;
    };
    // Runs `changed` on the connection's thread each time the inputs differ from the last ones (a
    // source added, removed or renamed; the server lost or found), for as long as the returned
    // watch lives.
    [[nodiscard]] std::unique_ptr<Watch> watch(std::function<void()> changed);

  private:
    PulseSourceList();
    struct Loop;
    friend struct Loop;
    void store(std::vector<CaptureDevice> inputs);

    mutable std::mutex m_mutex;
    std::vector<CaptureDevice> m_inputs;
    // Held while the handlers run, so that a watch ending waits for them.
    std::mutex m_watchMutex;
    Watch::Handlers m_handlers;
    std::unique_ptr<Loop> m_loop;
};

}  // namespace mirvo::platform
