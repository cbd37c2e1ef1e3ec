// What the pointer poll costs: one pointerPosition() call of the X11 listener (a root pointer
// query over its own connection to a private Xvfb), in elapsed and in processor time of this
// process, and what 120 calls a second take of one core. Medians over rounds.
// Usage: mirvo_input_bench [calls a round, default 2000]
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/Measure.h"
#include "platform/tests/TestDesktop.h"
#include "platform/x11/X11InputListener.h"

int main(int argc, char** argv) {
    using mirvo::bench::median;
    using mirvo::bench::processorSeconds;
    const int calls = argc > 1 ? std::atoi(argv[1]) : 2000;
    constexpr int kRounds = 7;

    mirvo::testing::TestDesktop desktop({.windowManager = false});
    if (!desktop.ok()) {
        std::fprintf(stderr, "no desktop: %s\n", desktop.whyNot().c_str());
        return 1;
    }
    auto listener = mirvo::platform::makeX11InputListener();
    listener->pointerPosition();  // connects

    std::vector<double> elapsed, processor;
    volatile double sink = 0;  // keeps the calls
    for (int round = 0; round < kRounds; ++round) {
        const double cpu0 = processorSeconds(RUSAGE_SELF);
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < calls; ++i) sink = sink + listener->pointerPosition().x;
        const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - t0;
        elapsed.push_back(wall.count() / calls);
        processor.push_back((processorSeconds(RUSAGE_SELF) - cpu0) / calls);
    }
    const double cpu = median(processor);
    std::printf(
        "pointerPosition: %.1f us elapsed, %.1f us processor a call (median of %d rounds "
        "of %d); at 120 Hz %.3f %% of one core\n",
        median(elapsed) * 1e6, cpu * 1e6, kRounds, calls, cpu * 120 * 100);
    return 0;
}
