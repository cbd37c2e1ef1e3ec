#include "app/model/system/QueuedResults.h"

#include <QMetaObject>
#include <utility>

namespace mirvo::app {

QueuedResults::QueuedResults(QObject* receiver) : m_link(std::make_shared<Link>()) {
    m_link->receiver = receiver;
}

void QueuedResults::post(std::function<void()> action) const {
    // Posting under the lock: the receiver cannot start its destruction between the check and the
    // event being queued, and its destruction removes the events queued for it.
    const std::lock_guard lock(m_link->mutex);
    if (m_link->receiver)
        QMetaObject::invokeMethod(m_link->receiver, std::move(action), Qt::QueuedConnection);
}

void QueuedResults::close() {
    const std::lock_guard lock(m_link->mutex);
    m_link->receiver = nullptr;
}

}  // namespace mirvo::app
