#include "app/model/CaptureDeviceList.h"

namespace mirvo::app {

CaptureDeviceList::CaptureDeviceList(std::unique_ptr<platform::DeviceSource> source,
                                     QObject* parent)
    : QObject(parent), m_source(std::move(source)) {}

CaptureDeviceList::~CaptureDeviceList() = default;

void CaptureDeviceList::refresh() {
    if (m_source) {
        m_microphones = m_source->microphones();
        m_cameras = m_source->cameras();
    }
    emit devicesChanged();
}

}  // namespace mirvo::app
