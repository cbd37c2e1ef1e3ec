#pragma once
// A watchdog on the GUI thread: a thread of its own posts a probe to the GUI thread every
// millisecond, whether or not the earlier ones were answered, and the GUI thread notes how late
// each one is answered. A probe stands for a user's key press or click at that moment, so the
// delays are weighted by time: while the GUI thread is blocked for 200 ms, 200 probes wait, the
// first of them 200 ms. Probes posted before the previous one was answered belong to the same
// stall, whose length is the longest wait among them. Each probe carries the step of the script
// that was current when it was posted. Made, started, stopped and read on the GUI thread.
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

namespace mirvo::bench {

class StallWatch final : public QObject {
  public:
    using Clock = std::chrono::steady_clock;

    struct Probe {
        Clock::time_point posted;
        Clock::time_point answered;
        int step = -1;
        double delayMs() const {
            return std::chrono::duration<double, std::milli>(answered - posted).count();
        }
    };
    struct Stall {
        double ms = 0;
        Clock::time_point began;
        int step = -1;
    };

    // `step`: the script's current step, which the GUI thread sets and the prober reads.
    explicit StallWatch(const std::atomic<int>& step) : m_step(step) {}
    ~StallWatch() override { stop(); }
    StallWatch(const StallWatch&) = delete;
    StallWatch& operator=(const StallWatch&) = delete;

    // `onLongStall`, when given, runs on the watchdog's own thread once in each stall that lasts
    // `after`, while the GUI thread is still blocked (to look at what it is doing).
    void start(std::function<void(int step)> onLongStall = {},
               std::chrono::milliseconds after = std::chrono::seconds(1)) {
        m_running = true;
        m_prober = std::thread([this, onLongStall = std::move(onLongStall), after] {
            auto next = Clock::now();
            std::int64_t reported = -1;  // the answers counted when the last report ran
            while (m_running) {
                const std::int64_t answered = m_answered.load();
                if (onLongStall && answered != reported && m_posted - answered > 1 &&
                    Clock::now() - Clock::time_point(Clock::duration(m_lastAnswer.load())) >
                        after) {
                    reported = answered;
                    onLongStall(m_step.load());
                }
                ++m_posted;
                QCoreApplication::postEvent(this, new ProbeEvent(Clock::now(), m_step.load()));
                next += std::chrono::milliseconds(1);
                const auto now = Clock::now();
                // Behind after a descheduling: carry on from now rather than post a burst.
                if (next < now) next = now;
                std::this_thread::sleep_until(next);
            }
        });
    }
    // Stops posting and answers the probes still queued.
    void stop() {
        if (!m_prober.joinable()) return;
        m_running = false;
        m_prober.join();
        QCoreApplication::sendPostedEvents(this, kProbeType);
    }

    const std::vector<Probe>& probes() const { return m_probes; }

    // The stalls, in the order they happened; a probe answered at once makes a stall of its own.
    std::vector<Stall> stalls() const {
        std::vector<Stall> stalls;
        Clock::time_point previousAnswer{};
        for (const Probe& probe : m_probes) {
            if (stalls.empty() || probe.posted >= previousAnswer)
                stalls.push_back({probe.delayMs(), probe.posted, probe.step});
            else if (probe.delayMs() > stalls.back().ms)
                stalls.back() = {probe.delayMs(), probe.posted, probe.step};
            previousAnswer = probe.answered;
        }
        return stalls;
    }

    // The delay that `share` (0 to 1) of the probes did not exceed.
    static double percentile(std::vector<double> delays, double share) {
        if (delays.empty()) return 0;
        const auto k =
            std::min(delays.size() - 1,
                     static_cast<std::size_t>(share * static_cast<double>(delays.size())));
        std::nth_element(delays.begin(), delays.begin() + static_cast<std::ptrdiff_t>(k),
                         delays.end());
        return delays[k];
    }

  protected:
    bool event(QEvent* event) override {
        if (event->type() != kProbeType) return QObject::event(event);
        const auto* probe = static_cast<const ProbeEvent*>(event);
        m_probes.push_back({probe->posted, Clock::now(), probe->step});
        m_lastAnswer = m_probes.back().answered.time_since_epoch().count();
        ++m_answered;
        return true;
    }

  private:
    static constexpr auto kProbeType = static_cast<QEvent::Type>(QEvent::User + 742);
    struct ProbeEvent final : QEvent {
        ProbeEvent(Clock::time_point posted, int step)
            : QEvent(kProbeType), posted(posted), step(step) {}
        Clock::time_point posted;
        int step;
    };

    const std::atomic<int>& m_step;
    std::atomic<bool> m_running{false};
    std::int64_t m_posted = 0;  // the watchdog's thread only
    std::atomic<std::int64_t> m_answered{0};
    std::atomic<Clock::rep> m_lastAnswer{Clock::now().time_since_epoch().count()};
    std::thread m_prober;
    std::vector<Probe> m_probes;
};

}  // namespace mirvo::bench
