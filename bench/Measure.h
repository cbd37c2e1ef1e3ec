#pragma once
// What the benches that compare against a reference in one run measure with: processor time,
// steadier than elapsed time on a shared machine, and the median of a few rounds.
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace mirvo::bench {

// Processor seconds (user and system) used so far by `who`: RUSAGE_SELF, RUSAGE_THREAD, or
// RUSAGE_CHILDREN for the children this process has waited for.
inline double processorSeconds(int who) {
    rusage use{};
    getrusage(who, &use);
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    return seconds(use.ru_utime) + seconds(use.ru_stime);
}

// Processor seconds used so far by the calling thread, to the nanosecond. getrusage's
// RUSAGE_THREAD is no use over a millisecond or two: its user and system parts are apportioned
// from scheduler ticks, and their sum is off by a large part of a tick.
inline double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Seconds of the steady clock since `start`.
inline double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The middle value, or the mean of the middle two.
inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    if (n == 0) return 0;
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace mirvo::bench
