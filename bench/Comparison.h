#pragma once
// One job timed beside its reference in the same run, round after round, reported as medians.
#include <benchmark/benchmark.h>

#include <sched.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "bench/Measure.h"

namespace mirvo::bench {

// Elapsed and processor seconds of one job.
struct Timing {
    double elapsed = 0;
    double cpu = 0;
};

// Times `job`; its processor time is this process's (all its threads) or, with RUSAGE_CHILDREN,
// that of the children it waited for.
inline Timing timed(int who, const std::function<void()>& job) {
    const double cpu = processorSeconds(who);
    const auto start = std::chrono::steady_clock::now();
    job();
    return {secondsSince(start), processorSeconds(who) - cpu};
}

// Times `job` with the calling thread's processor time alone.
inline Timing timedOnThisThread(const std::function<void()>& job) {
    const double cpu = threadSeconds();
    const auto start = std::chrono::steady_clock::now();
    job();
    return {secondsSince(start), threadSeconds() - cpu};
}

inline int processors() {
    cpu_set_t set;
    sched_getaffinity(0, sizeof(set), &set);
    return CPU_COUNT(&set);
}

// One job beside its reference, round after round: reported as the medians of their elapsed and
// processor times, in seconds or milliseconds, and of each round's ratios ("x_<reference>",
// "cpu_x_<reference>").
class Comparison {
  public:
    void add(Timing job, Timing reference) { m_rounds.push_back({job, reference}); }

    void report(benchmark::State& state, const std::string& job, const std::string& reference,
                const std::string& unit = "s") const {
        const double scale = unit == "ms" ? 1000 : 1;
        const auto counter = [&](const std::string& name, auto value) {
            std::vector<double> values;
            for (const Round& r : m_rounds) values.push_back(value(r));
            state.counters[name] = median(values);
        };
        counter(job + "_" + unit, [&](const Round& r) { return r.job.elapsed * scale; });
        counter(reference + "_" + unit, [&](const Round& r) { return r.ref.elapsed * scale; });
        counter("x_" + reference, [](const Round& r) { return r.job.elapsed / r.ref.elapsed; });
        counter(job + "_cpu_" + unit, [&](const Round& r) { return r.job.cpu * scale; });
        counter(reference + "_cpu_" + unit, [&](const Round& r) { return r.ref.cpu * scale; });
        counter("cpu_x_" + reference, [](const Round& r) { return r.job.cpu / r.ref.cpu; });
        state.counters["cores"] = processors();
    }

  private:
    struct Round {
        Timing job, ref;
    };
    std::vector<Round> m_rounds;
};

}  // namespace mirvo::bench
