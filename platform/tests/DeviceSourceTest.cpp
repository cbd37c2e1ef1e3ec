#include "platform/DeviceSource.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "TestDesktop.h"
#include "core/tests/TempDir.h"
#include "core/tests/WaitUntil.h"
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

// Device events as a pipe carries them: each byte written is one event, `d` a video device's and
// anything else another subsystem's, which the watch must let pass.
class PipeEvents final : public VideoNodeWatch::Events {
  public:
    PipeEvents() {
        if (::pipe2(m_ends, O_NONBLOCK | O_CLOEXEC) != 0) throw std::runtime_error("pipe2");
    }
    ~PipeEvents() override {
        for (int end : m_ends)
            if (end >= 0) ::close(end);
    }
    int fd() const override { return m_ends[0]; }
    bool take() override {
        const std::size_t before = m_taken.size();
        char events[64];
        for (ssize_t n; (n = ::read(m_ends[0], events, sizeof events)) > 0;)
            m_taken.append(events, std::size_t(n));
        const bool device = m_taken.find('d', before) != std::string::npos;
        m_read += m_taken.size() - before;
        return device;
    }
    // How many events the watch has taken so far; any thread.
    std::size_t read() const { return m_read; }
    void send(const std::string& events) const {
        ASSERT_EQ(::write(m_ends[1], events.data(), events.size()), ssize_t(events.size()));
    }
    // The events taken since the last call; on the watch's thread.
    std::string taken() { return std::exchange(m_taken, {}); }

  private:
    int m_ends[2] = {-1, -1};
    std::string m_taken;
    std::atomic<std::size_t> m_read = 0;
};

TEST(VideoNodeWatch, OnlyABatchWithADeviceEventRunsTheHandler) {
    auto owned = std::make_unique<PipeEvents>();
    PipeEvents& events = *owned;
    ChangeCounter changes;
    std::mutex mutex;
    std::vector<std::string> batches;  // the events each run of the handler followed
    VideoNodeWatch watch(std::move(owned), [&, counted = changes.handler()] {
        {
            std::lock_guard lock(mutex);
            batches.push_back(events.taken());
        }
        counted();
    });
    VideoNodeWatch withoutEvents(nullptr, changes.handler());

    std::string sent;
    for (const char* batch : {"x", "d", "xxdx", "ddd", "x", "xx", "xd"}) {
        const int seen = changes.runs();
        events.send(batch);
        sent += batch;
        // Taken alone, so that a run it caused by mistake shows as a batch of its own.
        ASSERT_TRUE(testing::waitUntil([&] { return events.read() == sent.size(); }, 10));
        if (std::strchr(batch, 'd')) {
            ASSERT_TRUE(changes.waitPast(seen)) << batch;
        }
    }
    const auto taken = [&] {
        std::lock_guard lock(mutex);
        std::string all;
        for (const std::string& batch : batches) all += batch;
        return all;
    };
    ASSERT_TRUE(testing::waitUntil([&] { return taken() == sent; }, 10)) << taken();
    // Events of other subsystems ran nothing on their own: each run followed a device's.
    std::lock_guard lock(mutex);
    for (const std::string& batch : batches) EXPECT_NE(batch.find('d'), std::string::npos) << batch;
}

// The real monitor opens where a netlink socket can be had, and finds nothing pending on a
// machine where no device comes or goes meanwhile; udev's own events cannot be made here.
TEST(VideoNodeWatch, UdevMonitorOpensAndDoesNotBlockWhenNothingIsPending) {
    auto events = VideoNodeWatch::udevEvents();
    if (!events) GTEST_SKIP() << "no udev monitor: this sandbox gives no netlink socket";
    EXPECT_GE(events->fd(), 0);
    EXPECT_FALSE(events->take());
    ChangeCounter changes;
    { VideoNodeWatch watch(std::move(events), changes.handler()); }
    EXPECT_EQ(changes.runs(), 0);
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
