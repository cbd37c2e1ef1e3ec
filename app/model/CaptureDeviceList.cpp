#include "app/model/CaptureDeviceList.h"

#include <mutex>

namespace mirvo::app {

// Shared with the source's change handler, which may outlive the list's last event loop turn and
// run on any thread: the list is cleared here before it goes, so a late change posts nothing.
struct CaptureDeviceList::Relay {
    std::mutex mutex;
    CaptureDeviceList* list = nullptr;
    bool posted = false;  // a refresh is on its way; more changes before it runs need no other

    void changed(const std::shared_ptr<Relay>& self) {
        std::lock_guard lock(mutex);
        if (!list || posted) return;
        posted = true;
        // Posted to the list itself: should it go before the event is handled, Qt drops it.
        QMetaObject::invokeMethod(
            list,
            [self, target = list] {
                {
                    std::lock_guard again(self->mutex);
                    self->posted = false;
                }
                target->refresh();
            },
            Qt::QueuedConnection);
    }
};

CaptureDeviceList::CaptureDeviceList(std::unique_ptr<platform::DeviceSource> source,
                                     QObject* parent)
    : QObject(parent), m_relay(std::make_shared<Relay>()), m_source(std::move(source)) {
    m_relay->list = this;
    if (m_source) m_source->watch([relay = m_relay] { relay->changed(relay); });
}

CaptureDeviceList::~CaptureDeviceList() {
    {
        std::lock_guard lock(m_relay->mutex);
        m_relay->list = nullptr;
    }
    // Ends the source's watching threads while the list is still whole.
    m_source.reset();
}

void CaptureDeviceList::refresh() {
    if (m_source) {
        m_microphones = m_source->microphones();
        m_cameras = m_source->cameras();
    }
    emit devicesChanged();
}

}  // namespace mirvo::app
