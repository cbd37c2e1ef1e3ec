#pragma once
// Waiting in a test for something another thread or process brings about.
#include <chrono>
#include <thread>

namespace mirvo::testing {

// Polls `condition` every 10 ms for up to `seconds`; true as soon as it holds.
template <class Condition>
bool waitUntil(Condition condition, double seconds = 5) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

}  // namespace mirvo::testing
