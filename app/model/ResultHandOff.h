#pragma once
// Results made on worker threads, handed to the GUI thread in few wake-ups: a result is held while
// more are expected, until the oldest held one has waited `hold`, so a run of results arrives as
// a few batches instead of a wake-up each. expect() on any thread, before the result's work starts;
// hand() on any thread; `take` runs on `home`'s thread, never after `home` is gone.
#include <QMetaObject>
#include <QObject>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace mirvo::app {

template <class T>
class ResultHandOff {
  public:
    using Take = std::function<void(std::vector<T>)>;

    // `home` outlives this hand-off, or the hand-off is destroyed on `home`'s thread with no work
    // left to hand.
    ResultHandOff(QObject* home, std::chrono::milliseconds hold, Take take)
        : m_home(home), m_hold(hold), m_take(std::move(take)) {}
    ResultHandOff(const ResultHandOff&) = delete;
    ResultHandOff& operator=(const ResultHandOff&) = delete;

    // `count` more results will be handed.
    void expect(int count) {
        const std::lock_guard lock(m_lock);
        m_expected += count;
    }

    // One expected result, made.
    void hand(T result) {
        const auto now = std::chrono::steady_clock::now();
        enum class Wake { none, now, later } wake = Wake::none;
        {
            const std::lock_guard lock(m_lock);
            const bool first = m_box.empty();
            if (first) m_oldest = now;
            m_box.push_back(std::move(result));
            --m_expected;
            if (!m_drainPosted && (m_expected <= 0 || now - m_oldest >= m_hold)) {
                m_drainPosted = true;
                wake = Wake::now;
            } else if (first && !m_drainPosted) {
                wake = Wake::later;
            }
        }
        if (wake == Wake::now)
            QMetaObject::invokeMethod(
                m_home, [this] { drain(); }, Qt::QueuedConnection);
        else if (wake == Wake::later)
            // Nothing more may come for a while (a slow file, a task that waits): the held
            // result is shown when its while is up at the latest.
            QMetaObject::invokeMethod(
                m_home,
                [this, due = now + m_hold] {
                    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        due - std::chrono::steady_clock::now());
                    QTimer::singleShot(std::max(left, std::chrono::milliseconds(0)),
                                       Qt::PreciseTimer, m_home, [this] { drain(); });
                },
                Qt::QueuedConnection);
    }

  private:
    void drain() {
        std::vector<T> box;
        {
            const std::lock_guard lock(m_lock);
            box.swap(m_box);
            m_drainPosted = false;
        }
        if (!box.empty()) m_take(std::move(box));
    }

    QObject* m_home;
    std::chrono::milliseconds m_hold;
    Take m_take;
    std::mutex m_lock;
    std::vector<T> m_box;
    int m_expected = 0;
    bool m_drainPosted = false;
    std::chrono::steady_clock::time_point m_oldest;
};

}  // namespace mirvo::app
