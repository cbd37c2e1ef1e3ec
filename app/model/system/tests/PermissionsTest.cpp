#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "app/model/system/Permissions.h"
#include "app/model/tests/FakeClock.h"
#include "platform/FakePermissionProbe.h"
#include "platform/PermissionProbe.h"

namespace mirvo::app {
namespace {

struct PermissionsTest : ::testing::Test {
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
};

TEST_F(PermissionsTest, PollEveryOneAndAHalfSecondsPublishesOnlyRealChanges) {
    probe.cam = false;
    make();
    EXPECT_EQ(monitor->permissions(), (Permissions{true, true, true, true, false}));
    monitor->startPolling();
    monitor->startPolling();
    clock.advance(1.4);
    EXPECT_EQ(probe.reads, 1);
    clock.advance(0.1);
    EXPECT_EQ(probe.reads, 2);
    clock.advance(3.0);
    EXPECT_EQ(probe.reads, 4);
    EXPECT_EQ(assigned, 0) << "a poll that finds nothing changed notifies no one";

    probe.cam = true;
    probe.accessible = false;
    clock.advance(1.5);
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
        clock.runPending();
        EXPECT_EQ(assigned, 1);
        EXPECT_EQ(monitor->hint(), std::nullopt);

        // Missing: the hint, and the grant reads false.
        probe.*c.present = false;
        (monitor.get()->*c.request)();
        clock.runPending();
        EXPECT_EQ(assigned, 2);
        EXPECT_FALSE(monitor->permissions().*c.field);
        EXPECT_EQ(monitor->hint(), c.hint);
        EXPECT_EQ(hinted, 1);

        // Plugged in: the poll's change clears the hint.
        probe.*c.present = true;
        monitor->poll();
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
    clock.runPending();
    EXPECT_EQ(monitor->hint(), PermissionMonitor::kMicrophoneHint);
    probe.mic = true;
    monitor->poll();
    EXPECT_EQ(monitor->hint(), PermissionMonitor::kWaylandHint);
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
