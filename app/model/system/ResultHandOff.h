#pragma once
// Results made on worker threads, handed to the GUI thread in few wake-ups: a result is held while
// more are expected, and at most `hold` in all, so a run of results arrives as a few batches
// instead of a wake-up each. expect() on `home`'s thread, before the result's work starts; hand()
// and forgo() on any thread; `take` runs on `home`'s thread, never after the hand-off is gone.
// Destroy it on that thread; `home` only names the thread and may go first.
#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "app/model/system/QueuedResults.h"

namespace mirvo::app {

template <class T>
class ResultHandOff {
  public:
    using Take = std::function<void(std::vector<T>)>;

    ResultHandOff(QObject* home, std::chrono::milliseconds hold, Take take)
        : m_receiver(std::make_unique<QObject>()),
          m_results(m_receiver.get()),
          m_holdFor(hold),
          m_take(std::move(take)) {
        m_hold = new QTimer(m_receiver.get());
        m_hold->setTimerType(Qt::PreciseTimer);
        m_hold->setSingleShot(true);
        QObject::connect(m_hold, &QTimer::timeout, m_receiver.get(), [this] { holdUp(); });
        m_receiver->moveToThread(home->thread());
    }
    ResultHandOff(const ResultHandOff&) = delete;
    ResultHandOff& operator=(const ResultHandOff&) = delete;
    // Drains still queued and the hold's timer go with the receiver; a worker handing later posts
    // nothing.
    ~ResultHandOff() { m_results.close(); }

    // `count` more results will be handed.
    void expect(int count) {
        {
            const std::lock_guard lock(m_lock);
            m_expected += count;
        }
        // Nothing more may come for a while (a slow file, a task that waits): a held result goes
        // when its while is up at the latest. Watched from here, on the home thread, at no
        // wake-up; a drain that leaves nothing due stops the watch, so it never fires when all
        // results come in time.
        if (!m_hold->isActive()) m_hold->start(m_holdFor);
    }

    // One expected result, made.
    void hand(T result) {
        const auto now = std::chrono::steady_clock::now();
        bool wake = false;
        {
            const std::lock_guard lock(m_lock);
            if (m_box.empty()) m_oldest = now;
            m_box.push_back(std::move(result));
            --m_expected;
            wake = (m_expected <= 0 || now - m_oldest >= m_holdFor) &&
                   !std::exchange(m_drainPosted, true);
        }
        if (wake) postDrain();
    }

    // One expected result that will not come.
    void forgo() {
        bool wake = false;
        {
            const std::lock_guard lock(m_lock);
            --m_expected;
            wake = m_expected <= 0 && !m_box.empty() && !std::exchange(m_drainPosted, true);
        }
        if (wake) postDrain();
    }

  private:
    void postDrain() {
        m_results.post([this] {
            {
                const std::lock_guard lock(m_lock);
                m_drainPosted = false;
            }
            drain();
        });
    }

    // The watch is up: the held results go if the oldest has waited its while; the watch goes on
    // while results are held or due.
    void holdUp() {
        std::vector<T> box;
        std::chrono::milliseconds next{0};
        {
            const std::lock_guard lock(m_lock);
            if (!m_box.empty()) {
                const auto waited = std::chrono::steady_clock::now() - m_oldest;
                if (waited >= m_holdFor)
                    box.swap(m_box);
                else
                    next = std::chrono::ceil<std::chrono::milliseconds>(m_holdFor - waited);
            }
            if (next.count() == 0 && m_expected > 0) next = m_holdFor;
        }
        if (next.count() > 0) m_hold->start(next);
        if (!box.empty()) m_take(std::move(box));
    }

    void drain() {
        std::vector<T> box;
        bool due = false;
        {
            const std::lock_guard lock(m_lock);
            box.swap(m_box);
            due = m_expected > 0;
        }
        if (!due) m_hold->stop();
        if (!box.empty()) m_take(std::move(box));
    }

    // Lives on the home thread and only as long as the hand-off: what runs through it never
    // finds the hand-off gone.
    std::unique_ptr<QObject> m_receiver;
    QueuedResults m_results;
    // Runs while results are due, on the home thread; a child of m_receiver.
    QTimer* m_hold = nullptr;
    std::chrono::milliseconds m_holdFor;
    Take m_take;
    std::mutex m_lock;
    std::vector<T> m_box;
    int m_expected = 0;
    bool m_drainPosted = false;
    std::chrono::steady_clock::time_point m_oldest;  // when the oldest held result was handed
};

}  // namespace mirvo::app
