#pragma once
// Keeps the calling thread, and the threads it starts meanwhile, on one core for the guard's life,
// as a computer of one core (or a container given one) runs everything.
#include <sched.h>

namespace mirvo::testing {

class OneCore {
  public:
    OneCore() {
        ::sched_getaffinity(0, sizeof m_all, &m_all);
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &m_all)) {
                CPU_SET(cpu, &one);
                break;
            }
        m_kept = ::sched_setaffinity(0, sizeof one, &one) == 0;
    }
    ~OneCore() { ::sched_setaffinity(0, sizeof m_all, &m_all); }
    OneCore(const OneCore&) = delete;
    OneCore& operator=(const OneCore&) = delete;
    bool kept() const { return m_kept; }

  private:
    cpu_set_t m_all{};
    bool m_kept = false;
};

}  // namespace mirvo::testing
