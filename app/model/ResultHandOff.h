#pragma once
// Results made on worker threads, handed to the GUI thread in few wake-ups: a result is held while
// more are expected, until the oldest held one has waited `hold`, so a run of results arrives as
// a few batches instead of a wake-up each. expect() on any thread, before the result's work starts;
// hand() and forgo() on the home thread or a thread Qt started (a pool's: the hold's timer is armed
// there); `take` runs on `home`'s thread, never after the hand-off is gone. Destroy it on that
// thread; `home` only names the thread and may go first.
#include <QMetaObject>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "app/model/QueuedResults.h"

namespace mirvo::app {

template <class T>
class ResultHandOff {
  public:
    using Take = std::function<void(std::vector<T>)>;

    ResultHandOff(QObject* home, std::chrono::milliseconds hold, Take take)
        : m_receiver(std::make_unique<QObject>()),
          m_results(m_receiver.get()),
          m_hold(hold),
          m_take(std::move(take)) {
        m_receiver->moveToThread(home->thread());
    }
    ResultHandOff(const ResultHandOff&) = delete;
    ResultHandOff& operator=(const ResultHandOff&) = delete;
    // Drains and timers still queued go with the receiver; a worker handing later posts nothing.
    ~ResultHandOff() {
        {
            const std::lock_guard lock(m_lock);
            m_closed = true;
        }
        m_results.close();
    }

    // `count` more results will be handed.
    void expect(int count) {
        const std::lock_guard lock(m_lock);
        m_expected += count;
    }

    // One expected result, made.
    void hand(T result) {
        const auto now = std::chrono::steady_clock::now();
        bool wake = false;
        {
            const std::lock_guard lock(m_lock);
            const bool first = m_box.empty();
            if (first) m_oldest = now;
            m_box.push_back(std::move(result));
            --m_expected;
            if (!m_drainPosted && (m_expected <= 0 || now - m_oldest >= m_hold)) {
                wake = m_drainPosted = true;
            } else if (first && !m_drainPosted && !m_closed) {
                // Nothing more may come for a while (a slow file, a task that waits): the held
                // result is shown when its while is up at the latest. Armed under the lock, so
                // the receiver cannot be going meanwhile.
                QTimer::singleShot(m_hold, Qt::PreciseTimer, m_receiver.get(),
                                   [this, batch = m_batch] { drainHeld(batch); });
            }
        }
        if (wake) postDrain();
    }

    // One expected result that will not come.
    void forgo() {
        bool wake = false;
        {
            const std::lock_guard lock(m_lock);
            --m_expected;
            if (!m_drainPosted && m_expected <= 0 && !m_box.empty()) wake = m_drainPosted = true;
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

    // The hold of batch `batch` is up: drained unless a drain took it already.
    void drainHeld(quint64 batch) {
        {
            const std::lock_guard lock(m_lock);
            if (batch != m_batch) return;
        }
        drain();
    }

    void drain() {
        std::vector<T> box;
        {
            const std::lock_guard lock(m_lock);
            box.swap(m_box);
            ++m_batch;
        }
        if (!box.empty()) m_take(std::move(box));
    }

    // Lives on the home thread and only as long as the hand-off: what runs through it never
    // finds the hand-off gone.
    std::unique_ptr<QObject> m_receiver;
    QueuedResults m_results;
    std::chrono::milliseconds m_hold;
    Take m_take;
    std::mutex m_lock;
    std::vector<T> m_box;
    int m_expected = 0;
    bool m_drainPosted = false;
    bool m_closed = false;
    // Counts drains: a held batch's timer finding it changed knows its batch went already.
    quint64 m_batch = 0;
    std::chrono::steady_clock::time_point m_oldest;
};

}  // namespace mirvo::app
