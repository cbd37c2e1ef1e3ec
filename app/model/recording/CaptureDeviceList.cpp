#include "app/model/recording/CaptureDeviceList.h"

#include <mutex>
#include <utility>

namespace mirvo::app {

// Shared with the source's change handler, which may outlive the list's last event loop turn and
// run on any thread: the list is cleared here before it goes, so a late change posts nothing.
struct CaptureDeviceList::Relay {
    std::mutex mutex;
    CaptureDeviceList* list = nullptr;
    // The kinds changed since the last refresh ran; either set, a refresh is on its way and more
    // changes before it runs only add their kind to it.
    bool microphones = false, cameras = false;

    void changed(const std::shared_ptr<Relay>& self, platform::DeviceKind kind) {
        std::lock_guard lock(mutex);
        if (!list) return;
        const bool posted = microphones || cameras;
        (kind == platform::DeviceKind::microphone ? microphones : cameras) = true;
        if (posted) return;
        // Posted to the list itself: should it go before the event is handled, Qt drops it.
        QMetaObject::invokeMethod(
            list,
            [self, target = list] {
                bool microphones = false, cameras = false;
                {
                    std::lock_guard again(self->mutex);
                    std::swap(microphones, self->microphones);
                    std::swap(cameras, self->cameras);
                }
                target->rescan(microphones, cameras);
            },
            Qt::QueuedConnection);
    }
};

CaptureDeviceList::CaptureDeviceList(std::unique_ptr<platform::DeviceSource> source,
                                     QObject* parent)
    : QObject(parent), m_relay(std::make_shared<Relay>()), m_source(std::move(source)) {
    m_relay->list = this;
    if (m_source)
        m_source->watch(
            [relay = m_relay](platform::DeviceKind kind) { relay->changed(relay, kind); });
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
    rescan(true, true);
}

void CaptureDeviceList::rescan(bool microphones, bool cameras) {
    if (m_source) {
        if (microphones) m_microphones = m_source->microphones();
        if (cameras) m_cameras = m_source->cameras();
    }
    emit devicesChanged();
}

}  // namespace mirvo::app
