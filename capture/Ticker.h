#pragma once
// Calls a function at a steady rate on a thread of its own: the pointer poll and the flushing of
// files as a take goes. Calls that a busy machine delays by up to kCatchUp are made up at once, so
// that the rate holds (120 pointer samples a second stay 120); after a longer stall it carries on
// from now instead of catching up with a burst of calls.
//
// The first call comes one period after construction. stop() (or destruction) waits for a running
// call; no call follows. stop() must not be called from inside the function.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace mirvo::capture {

class Ticker {
  public:
    Ticker(std::chrono::nanoseconds period, std::function<void()> tick);
    ~Ticker();
    Ticker(const Ticker&) = delete;
    Ticker& operator=(const Ticker&) = delete;

    static constexpr std::chrono::milliseconds kCatchUp{100};

    // Idempotent.
    void stop();

  private:
    void run();

    std::chrono::nanoseconds m_period;
    std::function<void()> m_tick;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;  // guarded by m_mutex
    std::thread m_thread;     // last: started once everything above exists
};

}  // namespace mirvo::capture
