#pragma once
// A clock that stands still until the test advances it; due actions run in the order of their
// time (then of scheduling) during advance(), never on their own. Its date moves with it.
#include <limits>
#include <map>
#include <utility>

#include "app/model/system/Clock.h"

namespace mirvo::app::testing {

class FakeClock final : public Clock {
  public:
    explicit FakeClock(double start = 1000.0) : m_now(start), m_dateOffset(kStartDate - start) {}
    static constexpr double kStartDate = 1'800'000'000.0;

    double now() const override { return m_now; }
    // 2027-01-15 08:00 UTC when the clock was made, then moving with now().
    double date() const override { return m_now + m_dateOffset; }
    // Sets the calendar date now; it moves with now() from there.
    void setDate(double date) { m_dateOffset = date - m_now; }

    TimerId schedule(double delay, std::function<void()> action) override {
        const TimerId id = m_next++;
        m_due.emplace(id, Due{m_now + std::max(0.0, delay), std::move(action)});
        return id;
    }
    void cancel(TimerId id) override { m_due.erase(id); }

    // Moves time forward by `seconds`, running every action that falls due on the way at its
    // own time (an action may schedule more; those run too when they fall due in the span).
    void advance(double seconds) {
        const double until = m_now + seconds;
        for (;;) {
            auto next = m_due.end();
            for (auto it = m_due.begin(); it != m_due.end(); ++it)
                if (it->second.at <= until &&
                    (next == m_due.end() || it->second.at < next->second.at))
                    next = it;
            if (next == m_due.end()) break;
            m_now = std::max(m_now, next->second.at);
            auto action = std::move(next->second.action);
            m_due.erase(next);
            action();
        }
        m_now = until;
    }
    // Runs what is due now (the actions scheduled with no delay).
    void runPending() { advance(0); }
    std::size_t pendingCount() const { return m_due.size(); }
    // How many timers were ever scheduled: moves when a timer is scheduled anew.
    TimerId scheduledCount() const { return m_next - 1; }

  private:
    struct Due {
        double at = 0;
        std::function<void()> action;
    };
    double m_now;
    double m_dateOffset;
    TimerId m_next = 1;
    std::map<TimerId, Due> m_due;  // ids rise with scheduling order
};

}  // namespace mirvo::app::testing
