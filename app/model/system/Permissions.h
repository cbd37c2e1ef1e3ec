#pragma once
// The five privacy grants and the part of the model that keeps them: a snapshot taken through the
// session's permission probe at start, a poll every 1.5 s that publishes only a real change, and
// the request operations. Linux asks no one for these grants, so a request cannot prompt: it
// looks again, publishes what it found, and where the user has something to do says it in the
// hint. GUI thread only; after the first snapshot the probe is read on a worker thread of the
// monitor's, one look at a time, and what it finds is assigned on the GUI thread.
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/model/system/Clock.h"
#include "app/model/system/QueuedResults.h"

class QThreadPool;

namespace mirvo::platform {
class PermissionProbe;
}

namespace mirvo::app {

struct Permissions {
    bool screen = false;
    bool input = false;
    bool accessibility = false;
    bool microphone = false;
    bool camera = false;
    bool operator==(const Permissions&) const = default;
};

// The grants as the probe finds them now.
Permissions takeSnapshot(platform::PermissionProbe& probe);

// What a take cannot do without: the screen and the input events. Accessibility only sharpens the
// zoom framing, so its lack stops nothing.
bool canRecord(const Permissions& granted);

class PermissionMonitor final : public QObject {
    Q_OBJECT

  public:
    static constexpr double kPollInterval = 1.5;  // seconds

    static const QString kWaylandHint;
    static const QString kMicrophoneHint;
    static const QString kCameraHint;
    static const QString kInputHint;

    // Takes the first snapshot, on the calling thread (a Wayland session gets its hint at once).
    // The probe and the clock must outlive the monitor, which waits for a look under way.
    PermissionMonitor(platform::PermissionProbe& probe, Clock& clock, QObject* parent = nullptr);
    ~PermissionMonitor() override;

    const Permissions& permissions() const { return m_permissions; }
    // What the user can do about a missing grant; absent when there is nothing to say.
    const std::optional<QString>& hint() const { return m_hint; }

    // Starts the poll; it runs until the monitor goes. A second call does nothing. The next tick
    // is timed from the end of the last look, so a slow probe never has looks pile up.
    void startPolling();
    // One tick of the poll; returns at once: a fresh snapshot, assigned on a later pass of the
    // event loop only when a field differs.
    void poll();
    // A look is under way: its snapshot has not been assigned yet.
    bool probing() const { return m_probing; }

    // Return at once; on a later pass of the event loop, look again, publish the hint when the
    // device is still missing, and assign the snapshot, changed or not.
    void requestMicrophonePermission();
    void requestCameraPermission();
    // Synchronous, reading only the facts the probe keeps (the session type, the X server's
    // extensions): publishes the hint when input cannot be listened to. Assigns nothing: the poll
    // picks up a change.
    void requestInputPermission();

  signals:
    // Every assignment of the snapshot (a poll only assigns a change).
    void permissionsChanged();
    void hintChanged();

  private:
    enum class Grant { None, Screen, Input, Microphone, Camera };
    struct Look {
        bool wayland = false;
        Permissions snapshot;
    };
    using LookUse = std::function<void(const Look&)>;

    // `use` gets the snapshot of a look that starts after this call: the one under way may have
    // read the probe before the user did what the caller looks for.
    void look(LookUse use);
    void startLook();
    void looked(const Look& found);
    void assign(const Permissions& snapshot);
    void setHint(Grant grant, std::optional<QString> text);
    void request(bool Permissions::*field, Grant grant, const QString& text);

    platform::PermissionProbe& m_probe;
    Clock& m_clock;
    Permissions m_permissions;
    std::optional<QString> m_hint;
    Grant m_hintFor = Grant::None;
    bool m_wayland = false;
    bool m_polling = false;
    Clock::TimerId m_pollTimer = 0;
    bool m_probing = false;
    std::vector<LookUse> m_usesOfLook;      // of the look under way
    std::vector<LookUse> m_usesOfNext;      // of the look after it
    std::unique_ptr<QThreadPool> m_worker;  // one thread: looks never overlap
    QueuedResults m_results;
};

}  // namespace mirvo::app
