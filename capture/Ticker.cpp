#include "Ticker.h"

#include <utility>

namespace mirvo::capture {

Ticker::Ticker(std::chrono::nanoseconds period, std::function<void()> tick)
    : m_period(period), m_tick(std::move(tick)), m_thread([this] { run(); }) {}

Ticker::~Ticker() {
    stop();
}

void Ticker::stop() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

void Ticker::run() {
    auto next = std::chrono::steady_clock::now() + m_period;
    std::unique_lock lock(m_mutex);
    while (!m_wake.wait_until(lock, next, [this] { return m_stopping; })) {
        lock.unlock();
        m_tick();
        lock.lock();
        next += m_period;
        const auto now = std::chrono::steady_clock::now();
        if (next + kCatchUp < now) next = now + m_period;
    }
}

}  // namespace mirvo::capture
