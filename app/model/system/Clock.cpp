#include "Clock.h"

#include <QDateTime>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "platform/HostClock.h"

namespace mirvo::app {

SystemClock::SystemClock() = default;
SystemClock::~SystemClock() = default;

double SystemClock::now() const {
    return platform::hostTimeSeconds();
}

double SystemClock::date() const {
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

Clock::TimerId SystemClock::schedule(double delay, std::function<void()> action) {
    const TimerId id = m_next++;
    auto timer = std::make_unique<QTimer>();
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer.get(), &QTimer::timeout, timer.get(),
                     [this, id, action = std::move(action)] {
                         // The timer is dropped before the action runs: the action may schedule or
                         // cancel others.
                         auto it = m_timers.find(id);
                         if (it == m_timers.end()) return;
                         std::unique_ptr<QTimer> done = std::move(it->second);
                         m_timers.erase(it);
                         done.release()->deleteLater();
                         action();
                     });
    const double ms = std::ceil(std::max(0.0, delay) * 1000.0);
    timer->start(static_cast<int>(std::min(ms, 2147483647.0)));
    m_timers.emplace(id, std::move(timer));
    return id;
}

void SystemClock::cancel(TimerId id) {
    m_timers.erase(id);
}

}  // namespace mirvo::app
