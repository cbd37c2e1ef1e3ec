#pragma once
// Looks up the accessible element under each click, one look-up at a time on a worker thread of
// its own, so that a slow application never holds up the delivery of input. The element's role
// is given in the AX-style names that the edit understands.
//
// sample() from any thread; `done` runs on the worker thread. Destroying the sampler (or stop())
// waits for the running look-up and drops the queued ones: no `done` runs afterwards.
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "platform/Accessibility.h"

namespace mirvo::capture {

// The AX-style role name for an accessibility bus role name: entries, password and spin fields
// (and one-line text) are "AXTextField"; text views (text of several lines), documents and
// terminals "AXTextArea"; any other known role "AX" + the role in CamelCase ("push button" →
// "AXPushButton"); an empty or unknown one "AXUnknown".
std::string axRoleName(std::string_view busRole, bool multiLine = false);

class AXSampler {
  public:
    // The element found: its mapped role, its name (absent when empty) and its extents in
    // root-window pixels, which are never empty.
    using Done =
        std::function<void(const std::string& role, const std::optional<std::string>& title,
                           const platform::PixelRect& extents)>;

    // `accessibility` null: nothing is ever looked up.
    explicit AXSampler(std::unique_ptr<platform::Accessibility> accessibility);
    ~AXSampler();
    AXSampler(const AXSampler&) = delete;
    AXSampler& operator=(const AXSampler&) = delete;

    // Queues a look-up at a root-window point; `done` is not called when nothing answers there or
    // the element has no area.
    void sample(double x, double y, Done done);
    void stop();

  private:
    void run();

    std::unique_ptr<platform::Accessibility> m_accessibility;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    struct Job {
        double x, y;
        Done done;
    };
    std::deque<Job> m_jobs;   // guarded by m_mutex
    bool m_stopping = false;  // guarded by m_mutex
    std::thread m_thread;     // last: started once everything above exists
};

}  // namespace mirvo::capture
