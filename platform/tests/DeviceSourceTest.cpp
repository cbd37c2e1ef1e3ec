#include "platform/DeviceSource.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>

#include "TestDesktop.h"
#include "core/tests/TempDir.h"
#include "platform/VideoNodeWatch.h"
#include "platform/media/V4l2Devices.h"
#include "platform/pulse/PulseSourceList.h"

namespace mirvo::platform {
namespace {

namespace fs = std::filesystem;
using mirvo::testing::TempDir;
using mirvo::testing::TestDesktop;
using Devices = std::vector<CaptureDevice>;

// Counts the runs of a change handler, which come on another thread, and lets the test wait for
// the next one.
class ChangeCounter {
  public:
    std::function<void()> handler() {
        return [this] {
            {
                std::lock_guard lock(m_mutex);
                ++m_runs;
            }
            m_ran.notify_all();
        };
    }
    // Counts only the changes of `kind`, as a device source reports them.
    std::function<void(DeviceKind)> handlerOf(DeviceKind kind) {
        return [kind, counted = handler()](DeviceKind changed) {
            if (changed == kind) counted();
        };
    }
    int runs() {
        std::lock_guard lock(m_mutex);
        return m_runs;
    }
    // False when no run came after the first `seen` ones; the bound is far beyond any delivery.
    bool waitPast(int seen) {
        std::unique_lock lock(m_mutex);
        return m_ran.wait_for(lock, std::chrono::seconds(10), [&] { return m_runs > seen; });
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_ran;
    int m_runs = 0;
};

void touch(const fs::path& path) {
    std::ofstream(path).put('\n');
}

TEST(V4l2Cameras, EachCaptureNodeIsNamedByItsByIdLinkElseItsPath) {
    TempDir dev;
    const fs::path root = dev.path();
    for (const char* node : {"video0", "video1", "video2", "video10", "tty0"}) touch(root / node);
    fs::create_directories(root / "v4l" / "by-id");
    const fs::path byId = root / "v4l" / "by-id";
    fs::create_symlink("../../video0", byId / "usb-Cam_A-video-index0");
    fs::create_symlink("../../video1", byId / "usb-Cam_A-video-index1");
    fs::create_symlink("../../video7", byId / "usb-Gone-video-index0");  // dangling
    // video1 is the camera's metadata node; video2 and video10 have no by-id link, and video10
    // shares its card name with video0.
    const std::map<std::string, std::string> cards = {
        {"video0", "Cam A"}, {"video2", "Capture Card"}, {"video10", "Cam A"}};
    std::vector<std::string> asked;
    const CaptureCardProbe probe = [&](const std::string& path) -> std::optional<std::string> {
        const std::string name = fs::path(path).filename().string();
        asked.push_back(name);
        const auto card = cards.find(name);
        return card == cards.end() ? std::nullopt : std::optional(card->second);
    };

    EXPECT_EQ(v4l2Cameras(root, probe),
              (Devices{{(byId / "usb-Cam_A-video-index0").string(), "Cam A"},
                       {(root / "video2").string(), "Capture Card"},
                       {(root / "video10").string(), "Cam A"}}));
    EXPECT_EQ(asked, (std::vector<std::string>{"video0", "video1", "video2", "video10"}))
        << "only video nodes are asked, in number order";

    EXPECT_TRUE(v4l2Cameras(root).empty()) << "files that answer no VIDIOC_QUERYCAP";
    EXPECT_TRUE(v4l2Cameras(root / "absent", probe).empty());

    // The yes-or-no question stops at the first camera.
    asked.clear();
    EXPECT_TRUE(anyV4l2Camera(root, probe));
    EXPECT_EQ(asked, std::vector<std::string>{"video0"});
    asked.clear();
    fs::remove(root / "video0");
    EXPECT_TRUE(anyV4l2Camera(root, probe));
    EXPECT_EQ(asked, (std::vector<std::string>{"video1", "video2"}));
    EXPECT_FALSE(anyV4l2Camera(root));
    EXPECT_FALSE(anyV4l2Camera(root / "absent", probe));
}

TEST(VideoNodeWatch, NodesAndByIdLinksComingAndGoingRunTheHandler) {
    TempDir dev;
    const fs::path root = dev.path();
    const fs::path byId = root / "v4l" / "by-id";
    ChangeCounter changes;
    VideoNodeWatch watch(root, changes.handler());
    VideoNodeWatch unwatchable(root / "absent", changes.handler());

    const struct {
        const char* what;
        std::function<void()> act;
    } steps[] = {
        {"a node made", [&] { touch(root / "video0"); }},
        {"its mode changed", [&] { fs::permissions(root / "video0", fs::perms::owner_read); }},
        {"the by-id folder made with a link",
         [&] {
             fs::create_directories(byId);
             fs::create_symlink("../../video0", byId / "usb-Cam-video-index0");
         }},
        {"a link added", [&] { fs::create_symlink("../../video0", byId / "second"); }},
        {"a link removed", [&] { fs::remove(byId / "second"); }},
        {"the node removed", [&] { fs::remove(root / "video0"); }},
        {"the folders removed", [&] { fs::remove_all(root / "v4l"); }},
        {"the folders made again with a link",
         [&] {
             fs::create_directories(byId);
             fs::create_symlink("../../video3", byId / "usb-Other-video-index0");
         }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        const int seen = changes.runs();
        step.act();
        EXPECT_TRUE(changes.waitPast(seen));
    }
}

// A socket that takes connections and never says a word, as a stuck server would.
class MuteSocket {
  public:
    explicit MuteSocket(const fs::path& path) {
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        m_ok = m_fd >= 0 &&
               ::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
               ::listen(m_fd, 4) == 0;
    }
    ~MuteSocket() {
        if (m_fd >= 0) ::close(m_fd);
    }
    bool ok() const { return m_ok; }

  private:
    int m_fd = -1;
    bool m_ok = false;
};

// Every reader of the sound server's inputs shares one connection while any holds it; the last
// one gone, the next reader connects afresh (to the server named now).
TEST(PulseSourceList, ReadersShareOneListWhileAnyHoldsIt) {
    std::weak_ptr<PulseSourceList> first;
    {
        const auto probeSide = PulseSourceList::shared();
        const auto sourceSide = PulseSourceList::shared();
        EXPECT_EQ(probeSide, sourceSide);
        first = probeSide;
    }
    EXPECT_TRUE(first.expired());
}

TEST(SystemDeviceSource, WithoutAnAnsweringServerThereAreNoMicrophones) {
    TestDesktop desktop({.windowManager = false});
    if (!desktop.ok()) GTEST_SKIP() << desktop.whyNot();
    const fs::path mute = desktop.folder() / "mute";
    MuteSocket socket(mute);
    ASSERT_TRUE(socket.ok());
    for (const fs::path& server : {desktop.folder() / "none", mute}) {
        SCOPED_TRACE(server.filename().string());
        ::setenv("PULSE_SERVER", ("unix:" + server.string()).c_str(), 1);
        const auto source = systemDeviceSource();
        source->watch([](DeviceKind) {});
        EXPECT_EQ(source->microphones(), Devices{});
    }
    ::unsetenv("PULSE_SERVER");
}

TEST(SystemDeviceSource, MicrophonesAreTheServersInputsAndFollowThem) {
    TestDesktop desktop({.windowManager = false, .pulseAudio = true});
    if (!desktop.ok()) GTEST_SKIP() << desktop.whyNot();
    const auto source = systemDeviceSource();
    ChangeCounter changes;
    source->watch(changes.handlerOf(DeviceKind::microphone));
    // A second reader (the permission checks) follows the same inputs until it goes; its handler
    // must never run after that (its counter is freed then).
    auto other = systemDeviceSource();
    auto otherChanges = std::make_unique<ChangeCounter>();
    other->watch(otherChanges->handlerOf(DeviceKind::microphone));
    const CaptureDevice mic{"mic", "FakeMic"};
    EXPECT_EQ(source->microphones(), Devices{mic})
        << "the monitors of the outputs sysout and micsink are no microphones";

    const struct {
        const char* what;
        const char* command;
        Devices expected;
    } steps[] = {
        {"an input plugged in",
         "pactl load-module module-null-source source_name=usbmic "
         "description=UsbMic",
         {mic, {"usbmic", "UsbMic"}}},
        {"it is unplugged", "pactl unload-module module-null-source", {mic}},
        {"the server goes", "pactl exit", {}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        int seen = changes.runs();
        const int otherSeen = otherChanges ? otherChanges->runs() : 0;
        ASSERT_EQ(desktop.run(std::string(step.command) + " >/dev/null"), 0);
        bool reached = false;
        while (!reached && changes.waitPast(seen)) {
            seen = changes.runs();
            reached = source->microphones() == step.expected;
        }
        EXPECT_TRUE(reached) << "the watch did not report the change";
        if (otherChanges) {
            EXPECT_TRUE(otherChanges->waitPast(otherSeen)) << "the second reader missed it";
            EXPECT_EQ(other->microphones(), step.expected);
            other.reset();
            otherChanges.reset();
        }
    }
}

}  // namespace
}  // namespace mirvo::platform
