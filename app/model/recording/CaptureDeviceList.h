#pragma once
// The microphones and cameras the Recording settings offer: the lists of the last refresh, which
// follow devices being plugged in and removed for as long as the list lives (the source's change,
// from whatever thread, becomes a refresh on the list's thread of the kinds that changed; a burst
// of changes, one refresh). It does not scan by itself: the pane refreshes it when first shown.
// GUI thread only.
#include <QObject>
#include <memory>
#include <vector>

#include "platform/DeviceSource.h"

namespace mirvo::app {

class CaptureDeviceList final : public QObject {
    Q_OBJECT

  public:
    explicit CaptureDeviceList(std::unique_ptr<platform::DeviceSource> source,
                               QObject* parent = nullptr);
    ~CaptureDeviceList() override;

    const std::vector<platform::CaptureDevice>& microphones() const { return m_microphones; }
    const std::vector<platform::CaptureDevice>& cameras() const { return m_cameras; }

    // Scans both kinds again and replaces both lists.
    void refresh();

  signals:
    // After every refresh.
    void devicesChanged();

  private:
    // Scans the kinds asked for again and replaces their lists.
    void rescan(bool microphones, bool cameras);

    struct Relay;  // carries the source's changes to this list while it lives
    std::shared_ptr<Relay> m_relay;
    std::unique_ptr<platform::DeviceSource> m_source;
    std::vector<platform::CaptureDevice> m_microphones;
    std::vector<platform::CaptureDevice> m_cameras;
};

}  // namespace mirvo::app
