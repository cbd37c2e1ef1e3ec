#pragma once
// Gives the memory the heap holds freed back to the system once the background work has
// settled. Selecting a recording or exporting runs short-lived work on many threads; glibc keeps
// what they freed in per-thread arenas, so an idle application stayed hundreds of megabytes above
// what it uses. Every kInterval seconds, while no background task runs and the resident size has
// grown by kLeastGrowth since the last trim, the heap is trimmed once on a worker. GUI thread.
#include <cstdint>
#include <functional>

#include "app/model/system/Clock.h"

namespace mirvo::app {

class IdleHeapTrim {
  public:
    static constexpr double kInterval = 2;                                // seconds
    static constexpr std::int64_t kLeastGrowth = std::int64_t{32} << 20;  // bytes

    // What the trim reads and does; tests hand in fakes.
    struct Process {
        std::function<bool()> busy;                   // a background task runs
        std::function<std::int64_t()> residentBytes;  // the process's resident size now
        std::function<void()> trim;                   // starts the heap's trim
    };
    // This process: the work pool's tasks, /proc/self/statm, malloc_trim on the work pool.
    static Process thisProcess();

    // Starts the ticks on `clock`, which must outlive the trim.
    explicit IdleHeapTrim(Clock& clock, Process process = thisProcess());
    ~IdleHeapTrim();
    IdleHeapTrim(const IdleHeapTrim&) = delete;
    IdleHeapTrim& operator=(const IdleHeapTrim&) = delete;

  private:
    void tick();

    Clock& m_clock;
    Process m_process;
    Clock::TimerId m_timer = 0;
    std::int64_t m_baseline;  // the resident size after the last trim, or at the start
    bool m_trimmed = false;   // a trim started since the last tick: take the next size as base
};

}  // namespace mirvo::app
