#pragma once
// The application model's one clock: what "now" is and when a delayed action runs (the undo
// burst window, the delayed save of the overrides, polls, toasts). The model takes one in its
// constructor; the application runs on SystemClock, tests on a fake that they advance by hand.
// GUI thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class QTimer;

namespace mirvo::app {

class Clock {
  public:
    using TimerId = std::uint64_t;

    Clock() = default;
    virtual ~Clock() = default;
    Clock(const Clock&) = delete;
    Clock& operator=(const Clock&) = delete;

    // Seconds on a steady clock; only differences mean anything.
    virtual double now() const = 0;
    // The calendar date: seconds since 1970-01-01 UTC on the wall clock, which the user or the
    // network may set back or forward. For what must hold across launches, such as a weekly check.
    virtual double date() const = 0;
    // Runs `action` once, `delay` seconds from now (at once, on a later pass of the event loop,
    // when `delay` ≤ 0), unless cancelled first. Ids are never reused.
    virtual TimerId schedule(double delay, std::function<void()> action) = 0;
    // Drops a scheduled action that has not run; an unknown or finished id is ignored.
    virtual void cancel(TimerId id) = 0;
};

// The monotonic host clock, with actions run by the Qt event loop of the calling thread.
class SystemClock final : public Clock {
  public:
    SystemClock();
    ~SystemClock() override;

    double now() const override;
    double date() const override;
    TimerId schedule(double delay, std::function<void()> action) override;
    void cancel(TimerId id) override;

  private:
    std::map<TimerId, std::unique_ptr<QTimer>> m_timers;
    TimerId m_next = 1;
};

}  // namespace mirvo::app
