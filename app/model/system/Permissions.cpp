#include "app/model/system/Permissions.h"

#include <QThreadPool>
#include <algorithm>
#include <memory>
#include <utility>

#include "platform/PermissionProbe.h"

namespace mirvo::app {

const QString PermissionMonitor::kWaylandHint = QStringLiteral(
    "Mirvo records X11 sessions only. Log out, choose an X11 (Xorg) session at the "
    "login screen and start Mirvo again.");
const QString PermissionMonitor::kMicrophoneHint = QStringLiteral(
    "No microphone found — connect one and check that PulseAudio or PipeWire is running.");
const QString PermissionMonitor::kCameraHint = QStringLiteral(
    "No camera found — connect one and check that your user may open it (members "
    "of the video group may).");
const QString PermissionMonitor::kInputHint = QStringLiteral(
    "Clicks and keys cannot be recorded — check that the X server offers the "
    "RECORD extension.");

Permissions takeSnapshot(platform::PermissionProbe& probe) {
    Permissions p;
    p.screen = probe.screenCapture();
    p.input = probe.inputListening();
    p.accessibility = probe.accessibility();
    p.microphone = probe.microphone();
    p.camera = probe.camera();
    return p;
}

bool canRecord(const Permissions& granted) {
    return granted.screen && granted.input;
}

PermissionMonitor::PermissionMonitor(platform::PermissionProbe& probe, Clock& clock,
                                     QObject* parent)
    : QObject(parent),
      m_probe(probe),
      m_clock(clock),
      m_worker(std::make_unique<QThreadPool>()),
      m_results(this) {
    m_worker->setMaxThreadCount(1);
    m_worker->setObjectName(QStringLiteral("mirvo.permissions"));
    m_wayland = m_probe.waylandSession();
    m_permissions = takeSnapshot(m_probe);
    if (m_wayland) {
        m_hint = kWaylandHint;
        m_hintFor = Grant::Screen;
    }
}

PermissionMonitor::~PermissionMonitor() {
    m_results.close();
    if (m_polling) m_clock.cancel(m_pollTimer);
    // The probe's reads are short (its bus calls time out in a fraction of a second), and the
    // probe may go with the monitor's owner.
    m_worker->waitForDone();
}

void PermissionMonitor::startPolling() {
    if (m_polling) return;
    m_polling = true;
    m_pollTimer = m_clock.schedule(kPollInterval, [this] {
        look([this](const Look& found) {
            m_polling = false;
            m_wayland = found.wayland;
            if (found.snapshot != m_permissions) assign(found.snapshot);
            startPolling();
        });
    });
}

void PermissionMonitor::poll() {
    look([this](const Look& found) {
        m_wayland = found.wayland;
        if (found.snapshot != m_permissions) assign(found.snapshot);
    });
}

void PermissionMonitor::look(LookUse use) {
    m_usesOfNext.push_back(std::move(use));
    if (!m_probing) startLook();
}

void PermissionMonitor::startLook() {
    m_probing = true;
    m_usesOfLook = std::exchange(m_usesOfNext, {});
    m_worker->start([probe = &m_probe, results = m_results, this] {
        const Look found{probe->waylandSession(), takeSnapshot(*probe)};
        // `this` is touched on the GUI thread only, and not at all once the monitor has gone.
        results.post([this, found] { looked(found); });
    });
}

void PermissionMonitor::looked(const Look& found) {
    m_probing = false;
    for (const LookUse& use : std::exchange(m_usesOfLook, {})) use(found);
    if (!m_usesOfNext.empty() && !m_probing) startLook();
}

void PermissionMonitor::requestMicrophonePermission() {
    request(&Permissions::microphone, Grant::Microphone, kMicrophoneHint);
}

void PermissionMonitor::requestCameraPermission() {
    request(&Permissions::camera, Grant::Camera, kCameraHint);
}

void PermissionMonitor::request(bool Permissions::*field, Grant grant, const QString& text) {
    look([this, field, grant, text](const Look& found) {
        m_wayland = found.wayland;
        if (!(found.snapshot.*field)) setHint(grant, text);
        assign(found.snapshot);
    });
}

void PermissionMonitor::requestInputPermission() {
    m_wayland = m_probe.waylandSession();
    if (m_wayland)
        setHint(Grant::Input, kWaylandHint);
    else if (!m_probe.inputListening())
        setHint(Grant::Input, kInputHint);
}

void PermissionMonitor::assign(const Permissions& snapshot) {
    m_permissions = snapshot;
    // A hint about a grant that is there now has nothing left to say; a Wayland session keeps its
    // own for as long as it lasts.
    const bool granted = (m_hintFor == Grant::Screen && snapshot.screen) ||
                         (m_hintFor == Grant::Input && snapshot.input) ||
                         (m_hintFor == Grant::Microphone && snapshot.microphone) ||
                         (m_hintFor == Grant::Camera && snapshot.camera);
    if (granted || (m_hintFor != Grant::None && !m_wayland && m_hint == kWaylandHint))
        setHint(Grant::None, std::nullopt);
    if (m_hintFor == Grant::None && m_wayland) setHint(Grant::Screen, kWaylandHint);
    emit permissionsChanged();
}

void PermissionMonitor::setHint(Grant grant, std::optional<QString> text) {
    m_hintFor = grant;
    if (m_hint == text) return;
    m_hint = std::move(text);
    emit hintChanged();
}

}  // namespace mirvo::app
