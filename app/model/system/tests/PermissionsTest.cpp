#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "app/model/system/Permissions.h"
#include "app/model/tests/FakeClock.h"
#include "app/model/tests/PostedResults.h"
#include "platform/FakePermissionProbe.h"
#include "platform/PermissionProbe.h"

namespace mirvo::app {
namespace {

using mirvo::testing::waitUntil;

struct PermissionsTest : ::testing::Test {
    int argc = 0;
    QCoreApplication application{argc, nullptr};
    platform::FakePermissionProbe probe;
    testing::FakeClock clock;
    std::unique_ptr<PermissionMonitor> monitor;
    int assigned = 0, hinted = 0;

    void make() {
        monitor = std::make_unique<PermissionMonitor>(probe, clock);
        QObject::connect(monitor.get(), &PermissionMonitor::permissionsChanged,
                         [this] { ++assigned; });
        QObject::connect(monitor.get(), &PermissionMonitor::hintChanged, [this] { ++hinted; });
    }
    // Moves the clock, then lets the look it started (if any) come back.
    void advance(double seconds) {
        clock.advance(seconds);
        settle();
    }
    void settle() {
        ASSERT_TRUE(waitUntil([this] { return !monitor->probing(); }));
    }
};

TEST_F(PermissionsTest, PollEveryOneAndAHalfSecondsPublishesOnlyRealChanges) {
    probe.cam = false;
    make();
    EXPECT_EQ(monitor->permissions(), (Permissions{true, true, true, true, false}));
    monitor->startPolling();
    monitor->startPolling();
    advance(1.4);
    EXPECT_EQ(probe.reads, 1);
    advance(0.1);
    EXPECT_EQ(probe.reads, 2);
    advance(1.5);
    advance(1.5);
    EXPECT_EQ(probe.reads, 4);
    EXPECT_EQ(assigned, 0) << "a poll that finds nothing changed notifies no one";

    probe.cam = true;
    probe.accessible = false;
    advance(1.5);
    EXPECT_EQ(assigned, 1);
    EXPECT_EQ(monitor->permissions(), (Permissions{true, true, false, true, true}));
    monitor.reset();
    EXPECT_EQ(clock.pendingCount(), 0u) << "the poll ends with the monitor";
}

// The microphone and camera requests: asynchronous, always assigning; a missing device gets its
// hint, which goes when the poll finds the device.
TEST_F(PermissionsTest, DeviceRequestsLookAgainAssignAndHintWhatIsMissing) {
    struct Case {
        const char* name;
        bool platform::FakePermissionProbe::*present;
        void (PermissionMonitor::*request)();
        bool Permissions::*field;
        QString hint;
    };
    const Case cases[] = {
        {"microphone", &platform::FakePermissionProbe::mic,
         &PermissionMonitor::requestMicrophonePermission, &Permissions::microphone,
         PermissionMonitor::kMicrophoneHint},
        {"camera", &platform::FakePermissionProbe::cam, &PermissionMonitor::requestCameraPermission,
         &Permissions::camera, PermissionMonitor::kCameraHint},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        probe = {};
        assigned = hinted = 0;
        make();

        // Granted already: assigned again though nothing changed, no hint.
        (monitor.get()->*c.request)();
        EXPECT_EQ(assigned, 0) << "returns before it looks";
        settle();
        EXPECT_EQ(assigned, 1);
        EXPECT_EQ(monitor->hint(), std::nullopt);

        // Missing: the hint, and the grant reads false.
        probe.*c.present = false;
        (monitor.get()->*c.request)();
        settle();
        EXPECT_EQ(assigned, 2);
        EXPECT_FALSE(monitor->permissions().*c.field);
        EXPECT_EQ(monitor->hint(), c.hint);
        EXPECT_EQ(hinted, 1);

        // Plugged in: the poll's change clears the hint.
        probe.*c.present = true;
        monitor->poll();
        settle();
        EXPECT_EQ(assigned, 3);
        EXPECT_TRUE(monitor->permissions().*c.field);
        EXPECT_EQ(monitor->hint(), std::nullopt);

        // A request still waiting when the monitor goes never runs.
        (monitor.get()->*c.request)();
        monitor.reset();
        EXPECT_EQ(clock.pendingCount(), 0u);
    }
}

TEST_F(PermissionsTest, InputRequestHintsWithoutAssigning) {
    make();
    monitor->requestInputPermission();
    EXPECT_EQ(monitor->hint(), std::nullopt);
    probe.input = false;
    monitor->requestInputPermission();
    EXPECT_EQ(monitor->hint(), PermissionMonitor::kInputHint);
    EXPECT_EQ(assigned, 0) << "the poll picks up the change";
    EXPECT_TRUE(monitor->permissions().input);
    monitor->poll();
    settle();
    EXPECT_FALSE(monitor->permissions().input);
    EXPECT_EQ(monitor->hint(), PermissionMonitor::kInputHint);
}

TEST_F(PermissionsTest, WaylandSessionHasNoScreenNorInputAndSaysSo) {
    probe.wayland = true;
    probe.screen = probe.input = false;
    probe.mic = false;
    make();
    EXPECT_EQ(monitor->permissions(), (Permissions{false, false, true, false, true}));
    EXPECT_EQ(monitor->hint(), PermissionMonitor::kWaylandHint);

    monitor->requestInputPermission();
    EXPECT_EQ(monitor->hint(), PermissionMonitor::kWaylandHint);

    // A missing microphone has its own hint; once it is there the session's hint is back.
    monitor->requestMicrophonePermission();
    settle();
    EXPECT_EQ(monitor->hint(), PermissionMonitor::kMicrophoneHint);
    probe.mic = true;
    monitor->poll();
    settle();
    EXPECT_EQ(monitor->hint(), PermissionMonitor::kWaylandHint);
}

// A probe whose camera look hangs (a device that does not answer) until the test lets it go, or
// for 5 s at most, and then finds the camera the test says.
struct HangingProbe final : platform::PermissionProbe {
    bool waylandSession() override { return false; }
    bool screenCapture() override { return true; }
    bool inputListening() override { return true; }
    bool accessibility() override { return true; }
    bool microphone() override { return true; }
    bool camera() override {
        std::unique_lock lock(mutex);
        readOn = QThread::currentThread();
        hanging = true;
        released.wait_for(lock, std::chrono::seconds(5), [this] { return letGo; });
        hanging = false;
        return present;
    }
    void release(bool camera = true) {
        const std::lock_guard lock(mutex);
        present = camera;
        letGo = true;
        released.notify_all();
    }
    bool isHanging() {
        const std::lock_guard lock(mutex);
        return hanging;
    }

    std::mutex mutex;
    std::condition_variable released;
    bool letGo = false, hanging = false, present = true;
    QThread* readOn = nullptr;
};

// The poll, a second poll and a request while the probe hangs: the GUI thread's event loop goes on
// answering, the looks never overlap, and each ends in one assignment in the order asked.
TEST_F(PermissionsTest, AHangingProbeNeverHoldsTheEventLoop) {
    HangingProbe hanging;
    hanging.release();  // the first snapshot, taken on the spot
    auto watched = std::make_unique<PermissionMonitor>(hanging, clock);
    EXPECT_TRUE(watched->permissions().camera);
    hanging.letGo = false;
    int changes = 0;
    QObject::connect(watched.get(), &PermissionMonitor::permissionsChanged, [&] { ++changes; });

    watched->startPolling();
    clock.advance(1.5);
    ASSERT_TRUE(waitUntil([&] { return hanging.isHanging(); }));
    EXPECT_NE(hanging.readOn, QThread::currentThread()) << "the probe is read on a worker";
    EXPECT_TRUE(watched->probing());
    bool answered = false;
    QTimer::singleShot(0, [&] { answered = true; });
    EXPECT_TRUE(waitUntil([&] { return answered; })) << "the event loop runs meanwhile";
    watched->requestCameraPermission();
    watched->poll();
    EXPECT_EQ(changes, 0);

    hanging.release(false);
    ASSERT_TRUE(waitUntil([&] { return !watched->probing(); }));
    EXPECT_FALSE(watched->permissions().camera);
    EXPECT_EQ(changes, 2) << "the poll's change, then the request's assignment";
    EXPECT_EQ(watched->hint(), PermissionMonitor::kCameraHint);
    watched.reset();
}

// A monitor that goes while its look hangs waits for it, and nothing the look posts runs after.
TEST_F(PermissionsTest, AMonitorGoingWhileItLooksTouchesNothingAfter) {
    HangingProbe hanging;
    hanging.release();
    auto watched = std::make_unique<PermissionMonitor>(hanging, clock);
    hanging.letGo = false;
    int changes = 0;
    QObject::connect(watched.get(), &PermissionMonitor::permissionsChanged, [&] { ++changes; });
    watched->poll();
    ASSERT_TRUE(waitUntil([&] { return hanging.isHanging(); }));
    QThread* releaser = QThread::create([&] {
        QThread::msleep(20);
        hanging.release();
    });
    releaser->start();
    watched.reset();
    releaser->wait();
    delete releaser;
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(changes, 0);
}

// The session's own probe under Wayland: whatever X server answers (Xwayland), no screen or input.
TEST(PermissionMonitor, WaylandSessionOfTheRealProbeGetsTheHint) {
    const char* old = std::getenv("XDG_SESSION_TYPE");
    const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    ::setenv("XDG_SESSION_TYPE", "wayland", 1);
    {
        const auto probe = platform::makePermissionProbe();
        testing::FakeClock clock;
        const PermissionMonitor monitor(*probe, clock);
        EXPECT_FALSE(monitor.permissions().screen);
        EXPECT_FALSE(monitor.permissions().input);
        EXPECT_EQ(monitor.hint(), PermissionMonitor::kWaylandHint);
    }
    if (saved)
        ::setenv("XDG_SESSION_TYPE", saved->c_str(), 1);
    else
        ::unsetenv("XDG_SESSION_TYPE");
}

}  // namespace
}  // namespace mirvo::app
