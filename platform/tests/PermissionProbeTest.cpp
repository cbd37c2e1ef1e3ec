#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "platform/PermissionProbe.h"
#include "platform/tests/TestDesktop.h"

namespace mirvo::platform {
namespace {

bool hasVideoDevice() {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev", error))
        if (entry.path().filename().string().rfind("video", 0) == 0) return true;
    return false;
}

// Sets a variable for one test and puts back what was there.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_old = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }

  private:
    const char* m_name;
    std::optional<std::string> m_old;
};

TEST(PermissionProbe, TestDesktopGrantsScreenInputAccessibilityAndMicrophone) {
    const ScopedEnv session("XDG_SESSION_TYPE", "x11");
    testing::TestDesktop::Options options;
    options.accessibility = true;
    options.pulseAudio = true;
    testing::TestDesktop desktop(options);
    if (!desktop.ok()) GTEST_SKIP() << desktop.whyNot();

    const auto probe = makePermissionProbe();
    EXPECT_FALSE(probe->waylandSession());
    EXPECT_TRUE(probe->screenCapture());
    EXPECT_TRUE(probe->inputListening());
    EXPECT_TRUE(probe->accessibility());
    EXPECT_TRUE(probe->microphone());
    if (hasVideoDevice())
        std::printf("this machine has a /dev/video* device: the camera is not checked\n");
    else
        EXPECT_FALSE(probe->camera());
}

// The launcher's switch is read at every ask: a user who turns accessibility off (or on) in the
// desktop's settings is seen at the next poll.
TEST(PermissionProbe, AccessibilityFollowsTheLaunchersSwitch) {
    testing::TestDesktop::Options options;
    options.windowManager = false;
    options.accessibility = true;
    testing::TestDesktop desktop(options);
    if (!desktop.ok()) GTEST_SKIP() << desktop.whyNot();
    const auto probe = makePermissionProbe();
    const auto turn = [&desktop](const char* onOrOff) {
        return desktop.run(std::string("dbus-send --session --print-reply --dest=org.a11y.Bus "
                                       "/org/a11y/bus org.freedesktop.DBus.Properties.Set "
                                       "string:org.a11y.Status string:IsEnabled "
                                       "variant:boolean:") +
                           onOrOff + " >/dev/null");
    };
    ASSERT_TRUE(probe->accessibility());
    ASSERT_EQ(turn("false"), 0);
    EXPECT_FALSE(probe->accessibility());
    ASSERT_EQ(turn("true"), 0);
    EXPECT_TRUE(probe->accessibility());
}

TEST(PermissionProbe, WaylandSessionHasNeitherScreenNorInput) {
    testing::TestDesktop desktop;
    if (!desktop.ok()) GTEST_SKIP() << desktop.whyNot();
    const auto probe = makePermissionProbe();
    ASSERT_TRUE(probe->screenCapture());
    const ScopedEnv session("XDG_SESSION_TYPE", "wayland");
    EXPECT_TRUE(probe->waylandSession());
    EXPECT_FALSE(probe->screenCapture());
    EXPECT_FALSE(probe->inputListening());
}

// Nothing to ask: every fact is false at once, and no service is started to answer.
TEST(PermissionProbe, NoServicesGiveNothingWithoutWaiting) {
    const auto scratch = std::filesystem::temp_directory_path() / "mirvo-probe-nothing";
    std::filesystem::create_directories(scratch);
    const ScopedEnv display("DISPLAY", ":999");
    const ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", nullptr);
    const ScopedEnv runtime("XDG_RUNTIME_DIR", scratch.c_str());
    const ScopedEnv pulse("PULSE_SERVER", ("unix:" + (scratch / "none").string()).c_str());
    const ScopedEnv session("XDG_SESSION_TYPE", "x11");

    const auto started = std::chrono::steady_clock::now();
    const auto probe = makePermissionProbe();
    EXPECT_FALSE(probe->screenCapture());
    EXPECT_FALSE(probe->inputListening());
    EXPECT_FALSE(probe->accessibility());
    EXPECT_FALSE(probe->microphone());
    // Not a timing target: a probe that waited for its one-second bound would pass 0.9 s.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(900));
    std::filesystem::remove_all(scratch);
}

// A source plugged in after the probe was made is seen by the subscription.
TEST(PermissionProbe, MicrophoneFollowsTheServersSources) {
    testing::TestDesktop::Options options;
    options.windowManager = false;
    options.pulseAudio = true;
    options.microphone = false;
    testing::TestDesktop desktop(options);
    if (!desktop.ok()) GTEST_SKIP() << desktop.whyNot();
    const auto probe = makePermissionProbe();
    EXPECT_FALSE(probe->microphone()) << "the monitors of outputs are not microphones";

    ASSERT_EQ(desktop.run("pactl load-module module-null-sink sink_name=feed >/dev/null && "
                          "pactl load-module module-remap-source master=feed.monitor "
                          "source_name=plugged >/dev/null"),
              0);
    bool found = false;
    for (int i = 0; i < 100 && !found; ++i) {
        found = probe->microphone();
        if (!found) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(found);
}

}  // namespace
}  // namespace mirvo::platform
