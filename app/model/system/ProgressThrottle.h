#pragma once
// Which progress reports of a long job are worth a trip to the GUI thread: a job may report every
// frame, hundreds of times a second, and each report re-lays out what shows it, while the screen
// shows at most one change per refresh. A report is due when the last one let through is at least
// `interval` old, and the end of the job (the whole done) is always due. One thread at a time.
#include <chrono>
#include <optional>

namespace mirvo::app {

class ProgressThrottle {
  public:
    using Clock = std::chrono::steady_clock;
    // About one refresh of a 60 Hz display.
    static constexpr std::chrono::milliseconds kDisplayInterval{16};

    explicit ProgressThrottle(Clock::duration interval = kDisplayInterval) : m_interval(interval) {}

    // Whether the report of `fraction` (0 to 1) made at `now` goes on; when it does, the next one
    // waits its interval from `now`.
    bool due(double fraction, Clock::time_point now = Clock::now()) {
        if (fraction < 1 && m_last && now - *m_last < m_interval) return false;
        m_last = now;
        return true;
    }

  private:
    Clock::duration m_interval;
    std::optional<Clock::time_point> m_last;
};

}  // namespace mirvo::app
