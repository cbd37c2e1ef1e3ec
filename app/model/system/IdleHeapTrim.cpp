#include "app/model/system/IdleHeapTrim.h"

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <utility>

#include "app/model/system/WorkPool.h"

namespace mirvo::app {
namespace {

std::int64_t residentOfThisProcess() {
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm) return 0;
    long long size = 0, resident = 0;
    const int read = std::fscanf(statm, "%lld %lld", &size, &resident);
    std::fclose(statm);
    return read == 2 ? resident * sysconf(_SC_PAGESIZE) : 0;
}

}  // namespace

IdleHeapTrim::Process IdleHeapTrim::thisProcess() {
    return {.busy =
                [] {
                    QThreadPool* pool = workPool();
                    return pool && pool->activeThreadCount() > 0;
                },
            .residentBytes = residentOfThisProcess,
            // Walking every arena takes a few milliseconds: not on the GUI thread.
            .trim =
                [] {
                    if (QThreadPool* pool = workPool()) pool->start([] { malloc_trim(0); });
                }};
}

IdleHeapTrim::IdleHeapTrim(Clock& clock, Process process)
    : m_clock(clock), m_process(std::move(process)), m_baseline(m_process.residentBytes()) {
    m_timer = m_clock.schedule(kInterval, [this] { tick(); });
}

IdleHeapTrim::~IdleHeapTrim() {
    m_clock.cancel(m_timer);
}

void IdleHeapTrim::tick() {
    m_timer = m_clock.schedule(kInterval, [this] { tick(); });
    const std::int64_t resident = m_process.residentBytes();
    if (std::exchange(m_trimmed, false)) {
        m_baseline = resident;
        return;
    }
    // Work under way still uses what it holds; a trim then would only be taken back at once.
    if (m_process.busy() || resident - m_baseline < kLeastGrowth) return;
    m_process.trim();
    m_trimmed = true;
}

}  // namespace mirvo::app
