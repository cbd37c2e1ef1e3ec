#pragma once
// Runs what worker threads posted to the GUI thread until a test's condition holds.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <functional>

namespace mirvo::testing {

// Applies posted results as they come until `done` holds; false after 20 s.
inline bool waitUntil(const std::function<bool()>& done) {
    const QDeadlineTimer deadline(20000);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

}  // namespace mirvo::testing
