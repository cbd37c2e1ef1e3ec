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

    void start() {
        m_running = true;
        m_prober = std::thread([this] {
            auto next = Clock::now();
            while (m_running) {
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
    std::thread m_prober;
    std::vector<Probe> m_probes;
};

}  // namespace mirvo::bench
