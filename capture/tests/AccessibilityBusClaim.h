#pragma once
// The process keeps the first accessibility bus it reaches, and a test desktop's bus dies with the
// desktop: only the first test in a process that asks the bus can get answers. ctest runs each
// test as a process of its own; a run of the whole test program skips the later ones, saying so.
#include <utility>

namespace mirvo::testing {

// True for the first caller in the process (one flag for every test file).
inline bool claimTheAccessibilityBus() {
    static bool claimed = false;
    return !std::exchange(claimed, true);
}

inline constexpr char kAccessibilityBusTaken[] =
    "an earlier test in this process used its accessibility bus (run one test per process, as "
    "ctest does)";

}  // namespace mirvo::testing
