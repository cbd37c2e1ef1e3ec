#include "capture/CaptureSession.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "InputFixtures.h"
#include "capture/KeyLabel.h"
#include "core/Error.h"
#include "core/FileIO.h"
#include "core/Jsonl.h"
#include "core/SessionBundle.h"
#include "core/TrackLog.h"
#include "core/tests/FullDisk.h"
#include "platform/FakeAccessibility.h"
#include "platform/FakeAudioSource.h"
#include "platform/FakeInputListener.h"
#include "platform/FakeScreenStream.h"
#include "platform/FakeVideoSource.h"
#include "platform/HostClock.h"
#include "platform/media/DecodedAudio.h"
#include "platform/media/VideoDecoder.h"

namespace mirvo::capture {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::DisplayInfo;
using platform::PixelRect;
using platform::RawInputEvent;
using platform::WindowInfo;
using Type = RawInputEvent::Type;
using mirvo::testing::button;
using mirvo::testing::key;
using mirvo::testing::settledThreadCount;
using mirvo::testing::threadCount;
using mirvo::testing::withoutMoves;

// The window server's answers, changeable while the session runs.
struct ServerScript {
    std::mutex mutex;
    std::vector<DisplayInfo> displays;
    std::vector<WindowInfo> windows;
    std::map<std::uint32_t, PixelRect> bounds;  // what windowBounds answers
    std::map<std::uint32_t, int> boundsReads;
    std::optional<std::string> activeApp;
    std::optional<platform::PointerPosition> pointer;

    void moveWindow(std::uint32_t id, PixelRect r) {
        std::lock_guard lock(mutex);
        bounds[id] = r;
    }
    int reads(std::uint32_t id) {
        std::lock_guard lock(mutex);
        return boundsReads[id];
    }
    // Until the session has read the window's bounds twice more: its next refresh saw the change.
    void awaitRefresh(std::uint32_t id) {
        const int seen = reads(id);
        if (!mirvo::testing::waitUntil([&] { return reads(id) >= seen + 2; }))
            ADD_FAILURE() << "the session did not read window " << id << "'s bounds again";
    }
};

class FakeDisplayServer final : public platform::DisplayServer {
  public:
    explicit FakeDisplayServer(std::shared_ptr<ServerScript> script) : m_script(script) {}
    std::vector<DisplayInfo> displays() override {
        std::lock_guard lock(m_script->mutex);
        return m_script->displays;
    }
    std::vector<WindowInfo> windows() override {
        std::lock_guard lock(m_script->mutex);
        return m_script->windows;
    }
    std::optional<PixelRect> windowBounds(std::uint32_t window) override {
        std::lock_guard lock(m_script->mutex);
        ++m_script->boundsReads[window];
        const auto it = m_script->bounds.find(window);
        if (it == m_script->bounds.end()) return std::nullopt;
        return it->second;
    }
    std::optional<std::string> activeApplicationName() override {
        std::lock_guard lock(m_script->mutex);
        return m_script->activeApp;
    }
    std::optional<platform::PointerPosition> pointerPosition() override {
        std::lock_guard lock(m_script->mutex);
        return m_script->pointer;
    }

  private:
    std::shared_ptr<ServerScript> m_script;
};

// A movie sink that keeps the times it was given; it can fail as a real one would.
struct SinkScript {
    std::mutex mutex;
    std::vector<double> times;
    std::function<void()> onFinish;  // may throw
    double frameRate = 0;            // what the sink was chosen for
};

class ScriptedSink final : public MasterSink {
  public:
    explicit ScriptedSink(std::shared_ptr<SinkScript> script) : m_script(script) {}
    void write(const QImage&, double time) override {
        std::lock_guard lock(m_script->mutex);
        m_script->times.push_back(time);
    }
    void finish() override {
        if (m_script->onFinish) m_script->onFinish();
    }
    double frameRate() const override { return m_script->frameRate; }

  private:
    std::shared_ptr<SinkScript> m_script;
};

constexpr std::uint32_t kMain = 7, kSide = 9;

// Public, so that the tables of cases can set it up.
class CaptureSessionTest : public ::testing::Test {
  public:
    void SetUp() override {
        m_dir = fs::path(::testing::TempDir()) /
                ("mirvo_session_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        server->displays = {{kMain, {0, 0, 64, 48}, true}, {kSide, {64, 0, 65, 49}, false}};
        server->activeApp = "Editor";
    }
    void TearDown() override { fs::remove_all(m_dir); }

    fs::path bundle() const { return m_dir / "take.mirvo"; }

    // A session on the fakes; `realMovie` writes "screen.mov" with the real encoder, in ProRes LT
    // at the take's rate whatever a measurement on this machine would choose: under load it can
    // choose half the rate even for a tiny picture.
    std::unique_ptr<CaptureSession> makeSession(bool realMovie = false) {
        CaptureDevices devices;
        devices.displayServer = std::make_unique<FakeDisplayServer>(server);
        auto listener = std::make_unique<platform::FakeInputListener>();
        input = listener->feed();
        devices.input = std::move(listener);
        devices.screen = std::make_unique<platform::FakeScreenStream>(stream);
        auto ax = std::make_unique<platform::FakeAccessibility>();
        accessibility = ax.get();
        devices.accessibility = std::move(ax);
        devices.microphoneSource = [this] {
            return std::make_unique<platform::FakeAudioSource>(mic);
        };
        devices.systemAudioSource = [this] {
            return std::make_unique<platform::FakeAudioSource>(systemAudio);
        };
        devices.masterSink = [this, realMovie](const fs::path& file, int w,
                                               int h) -> std::unique_ptr<MasterSink> {
            if (realMovie) return makeMasterMovieSink(file, w, h);
            if (sinkFactory) return sinkFactory(file, w, h);
            return std::make_unique<ScriptedSink>(sink);
        };
        devices.camera = [this]() -> std::unique_ptr<platform::VideoSource> {
            auto source = std::make_unique<platform::FakeVideoSource>(camera);
            cameraLog = source->log();
            return source;
        };
        return std::make_unique<CaptureSession>(bundle(), std::move(devices));
    }

    // The events of the recording, with a frame now to fix the clock and one a little later.
    SessionBundle record(CaptureSession& session, const std::function<void()>& during) {
        session.start();
        stream->deliver(0x80, platform::hostTimeSeconds());
        during();
        stream->deliver(0x80, platform::hostTimeSeconds());
        session.stop();
        return SessionBundle::load(bundle());
    }

    std::shared_ptr<ServerScript> server = std::make_shared<ServerScript>();
    std::shared_ptr<platform::FakeScreenStream::Feed> stream =
        std::make_shared<platform::FakeScreenStream::Feed>();
    std::shared_ptr<SinkScript> sink = std::make_shared<SinkScript>();
    std::shared_ptr<platform::FakeInputListener::Feed> input;
    std::shared_ptr<platform::FakeAudioSource::Feed> mic =
        std::make_shared<platform::FakeAudioSource::Feed>();
    std::shared_ptr<platform::FakeAudioSource::Feed> systemAudio =
        std::make_shared<platform::FakeAudioSource::Feed>();
    decltype(CaptureDevices::masterSink) sinkFactory;      // set: replaces the scripted sink
    platform::FakeAccessibility* accessibility = nullptr;  // owned by the session
    // The camera a take with recordWebcam gets: small, so that its movie is quick to write.
    platform::FakeVideoSource::Settings camera{320, 180, 30};
    std::shared_ptr<platform::FakeVideoSource::Log> cameraLog;  // of the last camera made

  private:
    fs::path m_dir;
};

TEST_F(CaptureSessionTest, RecordsADisplayIntoABundleOnTheFirstFramesClock) {
    auto session = makeSession(/*realMovie=*/true);
    session->target = CaptureTarget::screen(kSide);
    input->setPointer({70, 5});
    accessibility->setElement(platform::AccessibleElement{"push button", "OK", {66, 2, 10, 20}});

    session->start();
    EXPECT_EQ(session->displayID(), kSide);
    input->deliver(button(Type::buttonPress, 1, 100, 40));  // before the first frame: dropped
    std::this_thread::sleep_for(5ms);
    const double epoch = platform::hostTimeSeconds();
    stream->deliver(0x80, epoch);
    input->deliver(button(Type::buttonPress, 1, 70, 5));
    input->deliver(button(Type::buttonRelease, 1, 71, 6));
    input->deliver(button(Type::buttonPress, 3, 80, 10));
    input->deliver(button(Type::buttonRelease, 3, 80, 10));  // only primary releases
    input->deliver(button(Type::buttonPress, 2, 80, 10));    // middle: not recorded
    input->deliver(key(50, XK_Shift_L, XK_Shift_L));         // a modifier alone: not recorded
    input->deliver(key(38, XK_a, XK_A));
    input->deliver(key(54, XK_c, XK_C, KeyLabel::kControlMask));
    input->deliver(button(Type::buttonPress, 5, 90, 20));
    ASSERT_TRUE(mirvo::testing::waitUntil([&] { return accessibility->lookups() >= 3; }))
        << "the clicks were not looked up";
    std::this_thread::sleep_for(100ms);
    const double last = platform::hostTimeSeconds();
    stream->deliver(0x80, last);
    session->stop();
    EXPECT_FALSE(input->running());
    EXPECT_FALSE(stream->running());

    const auto config = *stream->config();
    EXPECT_FALSE(config.window);
    EXPECT_EQ(config.source, (PixelRect{64, 0, 64, 48}));
    EXPECT_EQ(config.width, 64);
    EXPECT_EQ(config.height, 48);
    EXPECT_EQ(config.fps, 60);

    const SessionBundle loaded = SessionBundle::load(bundle());
    EXPECT_EQ(loaded.meta.appName, "Editor");
    EXPECT_EQ(loaded.meta.pixelWidth, 64);  // 65 × 49 loses a pixel each way
    EXPECT_EQ(loaded.meta.pixelHeight, 48);
    EXPECT_EQ(loaded.meta.scaleFactor, 1);
    EXPECT_EQ(loaded.meta.nominalFPS, 60);
    EXPECT_DOUBLE_EQ(loaded.meta.duration, last - epoch);
    EXPECT_FALSE(loaded.meta.narrationOffset || loaded.meta.webcamOffset ||
                 loaded.meta.systemAudioOffset || loaded.meta.title);
    EXPECT_EQ(session->frameCount() + session->droppedFrameCount(), 2);
    EXPECT_GT(fs::file_size(loaded.screenMovieURL()), 0u);

    const auto at = mirvo::testing::eventAt;
    std::vector<InputEvent> expected = {
        at(EventKind::click, 6, 5),   at(EventKind::mouseUp, 7, 6), at(EventKind::click, 16, 10),
        at(EventKind::keyDown, 6, 5), at(EventKind::keyDown, 6, 5), at(EventKind::scroll, 26, 20)};
    expected[0].button = 0;
    expected[0].ax = AXInfo{"AXPushButton", {2, 2, 10, 20}, "OK"};
    expected[1].button = 0;
    expected[2].button = 1;
    expected[2].ax = expected[0].ax;
    expected[3].key = "a";
    expected[4].key = "Ctrl+C";
    expected[5].scroll = Vec2{0, -1};
    std::vector<InputEvent> recorded = withoutMoves(loaded.events);
    for (InputEvent& e : recorded) {
        if (e.kind == EventKind::keyDown) e.pos = {6, 5};  // a key is where the pointer last was
        e.t = 0;
    }
    EXPECT_EQ(recorded, expected);

    // On the first frame's clock, in order; pointer samples at the pointer's recorded position.
    ASSERT_FALSE(loaded.events.empty());
    EXPECT_GE(loaded.events.front().t, 0);
    for (std::size_t i = 1; i < loaded.events.size(); ++i)
        EXPECT_GE(loaded.events[i].t, loaded.events[i - 1].t);
    EXPECT_LE(loaded.events.back().t, last - epoch + 0.05);
    const std::size_t moves = loaded.events.size() - recorded.size();
    EXPECT_GE(moves, 4u);
    for (const InputEvent& e : loaded.events)
        if (e.kind == EventKind::move) {
            EXPECT_EQ(e.pos, (Vec2{6, 5}));
        }
}

TEST_F(CaptureSessionTest, AnAreaIsRecordedFromItsOwnOrigin) {
    auto session = makeSession();
    session->target = CaptureTarget::area(70, 10, 41, 31);  // its centre lies on the side display
    const SessionBundle loaded =
        record(*session, [&] { input->deliver(button(Type::buttonPress, 1, 80, 30)); });
    EXPECT_EQ(session->displayID(), kSide);
    EXPECT_FALSE(session->excludesWindowsFromPicture());
    EXPECT_EQ(stream->config()->source, (PixelRect{70, 10, 40, 30}));
    EXPECT_EQ(loaded.meta.pixelWidth, 40);
    EXPECT_EQ(loaded.meta.pixelHeight, 30);
    const auto clicks = withoutMoves(loaded.events);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].pos, (Vec2{10, 20}));
}

// A master chosen for fewer pictures a second than the take asks for gets that many from the
// stream, evenly; the bundle still names the nominal rate.
TEST_F(CaptureSessionTest, AMasterChosenForFewerPicturesGetsThemFromTheStream) {
    const struct { double sinkRate, streamRate; } cases[] = {{0, 60}, {30, 30}, {90, 60}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sinkRate);
        fs::remove_all(bundle());
        sink->frameRate = c.sinkRate;
        auto session = makeSession();
        const SessionBundle loaded = record(*session, [] {});
        EXPECT_EQ(stream->config()->fps, c.streamRate);
        EXPECT_EQ(loaded.meta.nominalFPS, 60);
    }
}

TEST_F(CaptureSessionTest, AWindowIsFollowedWhenItMovesAndScaledWhenItNarrows) {
    constexpr std::uint32_t kWindow = 42;
    server->windows = {{kWindow, "notes", "Terminal", {100, 10, 21, 11}}};
    server->bounds[kWindow] = {100, 10, 21, 11};
    auto session = makeSession();
    session->target = CaptureTarget::window(kWindow);
    EXPECT_TRUE(session->excludesWindowsFromPicture());
    const SessionBundle loaded = record(*session, [&] {
        input->deliver(button(Type::buttonPress, 1, 105, 12));
        server->moveWindow(kWindow, {30, 20, 21, 11});
        server->awaitRefresh(kWindow);
        input->deliver(button(Type::buttonPress, 1, 35, 22));
        server->moveWindow(kWindow, {30, 20, 7, 11});  // a third as wide: windowScale 3
        server->awaitRefresh(kWindow);
        input->deliver(button(Type::buttonPress, 1, 32, 21));
        server->moveWindow(kWindow, {30, 20, 1, 11});  // too narrow to follow
        server->awaitRefresh(kWindow);
        input->deliver(button(Type::buttonPress, 1, 32, 21));
    });
    EXPECT_EQ(session->displayID(), kSide);  // the window's centre (110, 15)
    EXPECT_EQ(stream->config()->window, kWindow);
    EXPECT_EQ(stream->config()->width, 20);
    EXPECT_EQ(stream->config()->height, 10);
    EXPECT_EQ(loaded.meta.appName, "Terminal");
    const auto clicks = withoutMoves(loaded.events);
    ASSERT_EQ(clicks.size(), 4u);
    EXPECT_EQ(clicks[0].pos, (Vec2{5, 2}));
    EXPECT_EQ(clicks[1].pos, (Vec2{5, 2}));
    EXPECT_EQ(clicks[2].pos, (Vec2{6, 3}));
    EXPECT_EQ(clicks[3].pos, (Vec2{6, 3}));
}

TEST_F(CaptureSessionTest, LeavesOutTheStopKeyAndWhatLandsOnExcludedWindows) {
    constexpr std::uint32_t kPanel = 77;
    server->bounds[kPanel] = {10, 10, 20, 10};
    const std::uint32_t ctrlAlt = KeyLabel::kControlMask | KeyLabel::kMod1Mask;
    for (const CaptureTarget& target :
         {CaptureTarget::display(), CaptureTarget::area(0, 0, 64, 48)}) {
        SCOPED_TRACE(target.value.index());
        auto session = makeSession();
        session->target = target;
        session->excludeWindowIDs = {kPanel};
        session->setStopKey(KeyCombo("r", true, false, true, false));  // Ctrl+Alt+R
        server->moveWindow(kPanel, {10, 10, 20, 10});
        const SessionBundle loaded = record(*session, [&] {
            input->deliver(key(27, XK_r, XK_R, ctrlAlt));                        // dropped
            input->deliver(key(27, XK_r, XK_R, ctrlAlt | KeyLabel::kMod2Mask));  // dropped
            input->deliver(key(27, XK_r, XK_R, KeyLabel::kControlMask));         // kept
            input->deliver(button(Type::buttonPress, 1, 15, 15));                // dropped
            input->deliver(button(Type::buttonRelease, 1, 29, 19));              // dropped
            input->deliver(button(Type::buttonPress, 4, 10, 10));                // dropped
            input->deliver(button(Type::buttonPress, 1, 30, 15));                // kept
            server->moveWindow(kPanel, {40, 30, 10, 10});  // the panel moves away
            server->awaitRefresh(kPanel);
            input->deliver(button(Type::buttonPress, 3, 15, 15));  // kept
            input->deliver(button(Type::buttonPress, 1, 45, 35));  // dropped
        });
        const auto kept = withoutMoves(loaded.events);
        ASSERT_EQ(kept.size(), 3u);
        EXPECT_EQ(kept[0].key, "Ctrl+R");
        EXPECT_EQ(kept[1].pos, (Vec2{30, 15}));
        EXPECT_EQ(kept[2].pos, (Vec2{15, 15}));
        fs::remove_all(bundle());
    }
}

// A start that fails stops everything it started and passes on the original error.
TEST_F(CaptureSessionTest, FailedStartsLeaveNothingRunning) {
    struct Case {
        const char* name;
        std::function<void(CaptureSessionTest&, CaptureSession&)> setUp;
        int code;               // the Mirvo error expected, 0: another error
        const char* what = "";  // the other error's text
        bool folder = true;     // whether the bundle folder exists afterwards
    };
    const Case cases[] = {
        {"no input extension", [](auto& t, auto&) { t.input->setRefuses(true); }, 25, "", false},
        {"window gone", [](auto&, auto& s) { s.target = CaptureTarget::window(5); }, 24, "", false},
        {"no displays", [](auto& t, auto&) { t.server->displays.clear(); }, 20, "", false},
        {"sink without error",
         [](auto& t, auto&) { t.sinkFactory = [](auto&, int, int) { return nullptr; }; }, 21},
        {"sink with its own error",
         [](auto& t, auto&) {
             t.sinkFactory = [](auto&, int, int) -> std::unique_ptr<MasterSink> {
                 throw std::runtime_error("open codec: no encoder");
             };
         },
         0, "open codec: no encoder"},
        {"stream refused",
         [](auto& t, auto&) { t.stream->setStartError("grab the root window: no MIT-SHM"); }, 0,
         "grab the root window: no MIT-SHM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(bundle());
        server->displays = {{kMain, {0, 0, 64, 48}, true}};
        stream->setStartError("");
        sinkFactory = nullptr;
        const int threadsBefore = threadCount();
        auto session = makeSession();
        c.setUp(*this, *session);
        try {
            session->start();
            ADD_FAILURE() << "started";
        } catch (const Error& e) {
            EXPECT_EQ(e.code(), c.code);
        } catch (const std::exception& e) {
            EXPECT_EQ(c.code, 0);
            EXPECT_STREQ(e.what(), c.what);
        }
        EXPECT_FALSE(input->running());
        EXPECT_FALSE(stream->running());
        EXPECT_EQ(settledThreadCount(threadsBefore),
                  threadsBefore);  // no poll, sampler, writer or flusher left
        EXPECT_EQ(fs::exists(bundle()), c.folder);
        EXPECT_THROW(session->start(), std::logic_error);
        EXPECT_THROW(session->stop(), std::logic_error);
    }
}

// A stop that fails has still stopped everything, and writes no metadata.
TEST_F(CaptureSessionTest, FailedStopsStopEverythingAndWriteNoMetadata) {
    struct Case {
        const char* name;
        bool frame;
        std::function<void()> finish;
        int code;
        const char* what = "";
    };
    const Case cases[] = {
        {"no frame", false, nullptr, 23},
        {"movie fails without a word", true, [] { throw 42; }, 22},
        {"movie fails with its error", true, [] { throw std::runtime_error("write trailer: EIO"); },
         0, "write trailer: EIO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(bundle());
        sink->onFinish = c.finish;
        const int threadsBefore = threadCount();
        auto session = makeSession();
        session->recordNarration = session->recordSystemAudio = true;
        session->start();
        input->deliver(button(Type::buttonPress, 1, 1, 1));
        mic->deliver(4800, 0.25f, platform::hostTimeSeconds());
        systemAudio->deliver(480, 0.5f, platform::hostTimeSeconds());
        if (c.frame) stream->deliver(0x80, platform::hostTimeSeconds());
        try {
            session->stop();
            ADD_FAILURE() << "stopped";
        } catch (const Error& e) {
            EXPECT_EQ(e.code(), c.code);
            if (c.code == 23) {
                EXPECT_EQ(e.description(), "no frames captured");
            }
        } catch (const std::exception& e) {
            EXPECT_EQ(c.code, 0);
            EXPECT_STREQ(e.what(), c.what);
        }
        EXPECT_FALSE(input->running());
        EXPECT_FALSE(stream->running());
        EXPECT_EQ(settledThreadCount(threadsBefore), threadsBefore);
        EXPECT_FALSE(fs::exists(bundle() / "meta.json"));
        if (c.code == 23) {
            EXPECT_FALSE(fs::exists(bundle() / "events.jsonl"));
        }
        // The side recorders are stopped and their files complete.
        EXPECT_FALSE(mic->running());
        EXPECT_FALSE(systemAudio->running());
        EXPECT_EQ(platform::decodeAudioFile(bundle() / "narration.wav").frameCount(), 4800u);
        EXPECT_EQ(platform::decodeAudioFile(bundle() / "system.wav").frameCount(), 480u);
    }
}

TEST_F(CaptureSessionTest, TheWebcamGetsItsOffsetOrLeavesNoFile) {
    using Failure = platform::FakeVideoSource::StartFailure;
    struct Case {
        const char* name;
        Failure failure;
        int frameLimit;  // negative: no end
        bool recorded;
        const char* warning;
    };
    const Case cases[] = {
        {"a camera", Failure::none, -1, true, ""},
        {"no camera", Failure::noCamera, -1, false, "warning: camera unavailable: no camera\n"},
        {"a camera that sends nothing", Failure::none, 0, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(bundle());
        camera.failure = c.failure;
        camera.frameLimit = c.frameLimit;
        auto session = makeSession();
        session->recordWebcam = true;
        session->cameraID = "/dev/video3";
        ::testing::internal::CaptureStderr();
        session->start();
        const double epoch = platform::hostTimeSeconds();
        stream->deliver(0x80, epoch);
        std::this_thread::sleep_for(150ms);
        stream->deliver(0x80, platform::hostTimeSeconds());
        session->stop();
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.warning);

        EXPECT_EQ(cameraLog->deviceID, "/dev/video3");
        EXPECT_FALSE(cameraLog->running);
        const SessionBundle loaded = SessionBundle::load(bundle());
        EXPECT_EQ(fs::exists(bundle() / "webcam.mov"), c.recorded);
        if (c.recorded) {
            ASSERT_TRUE(loaded.meta.webcamOffset && cameraLog->firstHostTime);
            EXPECT_DOUBLE_EQ(*loaded.meta.webcamOffset, *cameraLog->firstHostTime - epoch);
        } else {
            EXPECT_FALSE(loaded.meta.webcamOffset);
        }
        EXPECT_EQ(session->frameCount(), 2);
    }
}

TEST_F(CaptureSessionTest, AFailedStopStillFinishesTheWebcam) {
    auto session = makeSession();
    session->recordWebcam = true;
    session->start();
    ASSERT_TRUE(mirvo::testing::waitUntil([&] {
        std::lock_guard lock(cameraLog->mutex);
        return cameraLog->delivered >= 3;
    })) << "the camera delivered fewer than 3 pictures";
    EXPECT_THROW(session->stop(), Error);  // no screen frame: no clock for the offsets
    EXPECT_FALSE(cameraLog->running);
    // Left as the recorder finished it: a movie that opens, not a file cut short.
    EXPECT_NE(readFile(bundle() / "webcam.mov").find("moov"), std::string::npos);
    EXPECT_FALSE(fs::exists(bundle() / "meta.json"));
}

TEST_F(CaptureSessionTest, DestroyingARecordingSessionStopsItFirst) {
    const int threadsBefore = threadCount();
    auto session = makeSession();
    session->start();
    EXPECT_THROW(session->start(), std::logic_error);
    stream->deliver(0x80, platform::hostTimeSeconds());
    // Events and frames keep coming from other threads while the session goes.
    std::atomic<bool> done{false};
    std::thread feeder([&] {
        while (!done) {
            input->deliver(button(Type::buttonPress, 1, 1, 1));
            stream->deliver(0x80, platform::hostTimeSeconds());
        }
    });
    std::this_thread::sleep_for(20ms);
    session.reset();
    EXPECT_FALSE(input->running());
    EXPECT_FALSE(stream->running());
    done = true;
    feeder.join();
    EXPECT_EQ(settledThreadCount(threadsBefore), threadsBefore);
    EXPECT_FALSE(fs::exists(bundle() / "meta.json"));
}

TEST_F(CaptureSessionTest, ALostListenerWarnsAndTheRecordingGoesOn) {
    auto session = makeSession();
    ::testing::internal::CaptureStderr();
    const SessionBundle loaded = record(*session, [&] {
        input->deliver(button(Type::buttonPress, 1, 1, 1));
        input->lose("the X server closed the connection");
        input->deliver(button(Type::buttonPress, 1, 2, 2));  // nothing listens any more
    });
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("warning: input listener stopped: the X server closed the connection\n"),
              std::string::npos);
    EXPECT_TRUE(session->inputListenerLost());
    EXPECT_EQ(withoutMoves(loaded.events).size(), 1u);
}

TEST_F(CaptureSessionTest, AStreamThatEndsOnItsOwnIsReportedWithItsReason) {
    auto session = makeSession();
    std::string reported;
    session->onStreamStopped = [&](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            reported = e.what();
        }
    };
    ::testing::internal::CaptureStderr();
    session->start();
    stream->deliver(0x80, platform::hostTimeSeconds());
    stream->end("the window was closed");
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "stream stopped: the window was closed\n");
    EXPECT_EQ(reported, "the window was closed");
    // The frames recorded stay good.
    session->stop();
    EXPECT_NO_THROW(SessionBundle::load(bundle()));
}

// A file of the take that can no longer be written (the disk fills up under it) ends the take: the
// owner hears which file and why while the take goes on, and the stop keeps what came before.
TEST_F(CaptureSessionTest, AFailedWriteEndsTheTakeSaysWhichFileAndKeepsWhatCameBefore) {
    const std::string movie = "screen.mov", journal = "events.jsonl";
    const std::string files[] = {movie, journal, "narration.wav", "system.wav"};
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        fs::remove_all(bundle());
        mic = std::make_shared<platform::FakeAudioSource::Feed>();
        systemAudio = std::make_shared<platform::FakeAudioSource::Feed>();
        auto session = makeSession(/*realMovie=*/file == movie);
        session->recordNarration = session->recordSystemAudio = true;
        std::mutex mutex;
        std::vector<std::string> reported;
        session->onStreamStopped = [&](std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                std::lock_guard lock(mutex);
                reported.push_back(e.what());
            }
        };
        ::testing::internal::CaptureStderr();
        session->start();
        const double epoch = platform::hostTimeSeconds();
        stream->deliver(0x80, epoch);
        mic->deliver(4800, 0.25f, epoch);
        systemAudio->deliver(4800, 0.5f, epoch);
        input->deliver(button(Type::buttonPress, 1, 1, 1));
        // Until the click is journalled and the movie's first fragment written: the screen stands
        // still, so only the writer's repeats complete it.
        ASSERT_TRUE(mirvo::testing::waitUntil(
            [&] {
                if (withoutMoves(JSONL::decode<InputEvent>(readFile(bundle() / journal))).empty())
                    return false;
                if (file != movie) return true;
                try {
                    return platform::VideoDecoder::picturesEnd(bundle() / movie).has_value();
                } catch (const std::exception&) {
                    return false;
                }
            },
            10))
            << "nothing reached the disk";
        ASSERT_GT(mirvo::testing::fillDiskUnder(bundle() / file), 0);
        // The take goes on: sound and input keep coming until the failure is heard.
        const bool heard = mirvo::testing::waitUntil(
            [&] {
                const double now = platform::hostTimeSeconds();
                mic->deliver(480, 0.25f, now);
                systemAudio->deliver(480, 0.5f, now);
                input->deliver(button(Type::buttonPress, 1, 2, 2));
                std::lock_guard lock(mutex);
                return !reported.empty();
            },
            10);
        ASSERT_TRUE(heard) << "the failure went unreported";
        const std::string why = "could not write \"" + file + "\": No space left on device";
        std::this_thread::sleep_for(100ms);  // a later failure of the same file is not reported
        {
            std::lock_guard lock(mutex);
            EXPECT_EQ(reported, std::vector<std::string>{why});
        }
        EXPECT_NE(::testing::internal::GetCapturedStderr().find("recording stopped: " + why + "\n"),
                  std::string::npos);

        if (file == movie) {
            try {
                session->stop();
                ADD_FAILURE() << "stopped";
            } catch (const std::exception& e) {
                EXPECT_EQ(e.what(), why);
            }
            EXPECT_FALSE(fs::exists(bundle() / "meta.json"));
            // The fragments written before stay for the recovery.
            EXPECT_GE(platform::VideoDecoder::picturesEnd(bundle() / movie).value_or(0), 1.0);
            continue;
        }
        session->stop();
        const SessionBundle loaded = SessionBundle::load(bundle());
        EXPECT_FALSE(withoutMoves(loaded.events).empty());
        ASSERT_TRUE(loaded.meta.narrationOffset && loaded.meta.systemAudioOffset);
        EXPECT_NEAR(*loaded.meta.narrationOffset, 0, 1e-9);
        const std::size_t before = 4800;
        const auto frames = [&](const char* track) {
            return platform::decodeAudioFile(bundle() / track).frameCount();
        };
        EXPECT_EQ(frames("narration.wav") == before, file == "narration.wav");
        EXPECT_EQ(frames("system.wav") == before, file == "system.wav");
        EXPECT_GE(frames("narration.wav"), before);
        EXPECT_GE(frames("system.wav"), before);
    }
}

TEST_F(CaptureSessionTest, SideAudioKeepsItsFormatAndItsOffsetFromTheFirstFrame) {
    mic->setFormat(44100, 1);
    systemAudio->setFormat(48000, 2);
    auto session = makeSession();
    session->recordNarration = session->recordSystemAudio = true;
    session->microphoneID = "alsa_input.usb-Mic";
    session->start();
    EXPECT_EQ(mic->started()->kind, platform::AudioCapture::Kind::input);
    EXPECT_EQ(mic->started()->source, "alsa_input.usb-Mic");
    EXPECT_EQ(systemAudio->started()->kind, platform::AudioCapture::Kind::outputMonitor);
    const double epoch = platform::hostTimeSeconds();
    // Heard 0.2 s before the first frame: a negative offset, not clamped.
    mic->deliver(4410, 0.25f, epoch - 0.2);
    mic->deliver(4410, -0.25f, epoch - 0.1);
    stream->deliver(0x80, epoch);
    systemAudio->deliver(960, 0.5f, epoch + 0.125);
    stream->deliver(0x80, epoch + 0.5);
    session->stop();
    EXPECT_FALSE(mic->running());
    EXPECT_FALSE(systemAudio->running());

    const SessionBundle loaded = SessionBundle::load(bundle());
    ASSERT_TRUE(loaded.meta.narrationOffset && loaded.meta.systemAudioOffset);
    EXPECT_NEAR(*loaded.meta.narrationOffset, -0.2, 1e-9);
    EXPECT_NEAR(*loaded.meta.systemAudioOffset, 0.125, 1e-9);
    const platform::DecodedAudio narration = platform::decodeAudioFile(bundle() / "narration.wav");
    EXPECT_EQ(narration.sampleRate, 44100);
    EXPECT_EQ(narration.channels, 1);
    ASSERT_EQ(narration.frameCount(), 8820u);
    EXPECT_EQ(narration.samples.front(), 0.25f);
    EXPECT_EQ(narration.samples.back(), -0.25f);
    const platform::DecodedAudio system = platform::decodeAudioFile(bundle() / "system.wav");
    EXPECT_EQ(system.sampleRate, 48000);
    EXPECT_EQ(system.channels, 2);
    EXPECT_EQ(system.frameCount(), 960u);
}

// A side track that cannot start or hears nothing leaves no file and no offset; the rest of the
// take is written as usual.
TEST_F(CaptureSessionTest, SideAudioThatFailsOrHearsNothingLeavesNoFile) {
    struct Case {
        const char* name;
        std::function<void(CaptureSessionTest&)> setUp;
        std::function<void(CaptureSessionTest&, double epoch)> during;
        bool narration, system;
        const char* warning;
    };
    const auto both = [](CaptureSessionTest& t, double epoch) {
        t.mic->deliver(480, 0.1f, epoch);
        t.systemAudio->deliver(480, 0.1f, epoch);
    };
    const Case cases[] = {
        {"no microphone", [](auto& t) { t.mic->setStartError("no audio input", true); }, both,
         false, true, "warning: microphone unavailable: no microphone input\n"},
        {"microphone refused",
         [](auto& t) {
             t.mic->setStartError("audio: cannot record from mic: Access denied", false);
         },
         both, false, true,
         "warning: microphone unavailable: audio: cannot record from mic: Access denied\n"},
        {"no audio output", [](auto& t) { t.systemAudio->setStartError("no audio output", true); },
         both, true, false, "warning: system audio unavailable: no audio output\n"},
        {"microphone silent", [](auto&) {},
         [](auto& t, double epoch) { t.systemAudio->deliver(480, 0.1f, epoch); }, false, true, ""},
        {"system audio silent", [](auto&) {},
         [](auto& t, double epoch) { t.mic->deliver(480, 0.1f, epoch); }, true, false, ""},
        {"microphone lost mid-take", [](auto&) {},
         [&](auto& t, double epoch) {
             both(t, epoch);
             t.mic->end();
             t.mic->deliver(480, 0.1f, epoch + 0.01);
         },
         true, true, "warning: microphone stopped: the device went away\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(bundle());
        mic = std::make_shared<platform::FakeAudioSource::Feed>();
        systemAudio = std::make_shared<platform::FakeAudioSource::Feed>();
        c.setUp(*this);
        auto session = makeSession();
        session->recordNarration = session->recordSystemAudio = true;
        ::testing::internal::CaptureStderr();
        session->start();
        const double epoch = platform::hostTimeSeconds();
        stream->deliver(0x80, epoch);
        c.during(*this, epoch);
        stream->deliver(0x80, epoch + 0.1);
        session->stop();
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.warning);
        const SessionBundle loaded = SessionBundle::load(bundle());
        EXPECT_EQ(loaded.meta.narrationOffset.has_value(), c.narration);
        EXPECT_EQ(fs::exists(bundle() / "narration.wav"), c.narration);
        EXPECT_EQ(loaded.meta.systemAudioOffset.has_value(), c.system);
        EXPECT_EQ(fs::exists(bundle() / "system.wav"), c.system);
        if (c.narration) {
            EXPECT_EQ(platform::decodeAudioFile(bundle() / "narration.wav").frameCount(), 480u);
        }
    }
}

// A track that stops or moves to another device during the take says so three ways: a warning
// line, the session's callback (on the session clock) and "tracks.json", which keeps it with the
// recording.
TEST_F(CaptureSessionTest, TracksThatStopOrSwitchAreWarnedToldAndKept) {
    using Track = TrackChange::Track;
    using Kind = TrackChange::Kind;
    struct Case {
        const char* name;
        std::function<void(CaptureSessionTest&, double epoch)> during;
        const char* warning;
        TrackChange change;  // `t` of a lost listener: when it was lost, not known beforehand
    };
    const Case cases[] = {
        {"the input listener is lost",
         [](auto& t, double) { t.input->lose("the X server closed the connection"); },
         "warning: input listener stopped: the X server closed the connection\n",
         {Track::input, Kind::stopped, 0, std::nullopt}},
        {"the microphone goes away",
         [](auto& t, double epoch) { t.mic->end("the input went away", epoch + 0.5); },
         "warning: microphone stopped: the input went away\n",
         {Track::microphone, Kind::stopped, 0.5, std::nullopt}},
        {"the system audio moves to a new default output",
         [](auto& t, double epoch) { t.systemAudio->switchTo("Headphones", epoch + 0.25); },
         "warning: system audio switched to Headphones\n",
         {Track::systemAudio, Kind::switched, 0.25, "Headphones"}},
        {"the system audio loses its server",
         [](auto& t, double epoch) {
             t.systemAudio->end("lost the audio server: Connection terminated", epoch + 0.75);
         },
         "warning: system audio stopped: lost the audio server: Connection terminated\n",
         {Track::systemAudio, Kind::stopped, 0.75, std::nullopt}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(bundle());
        auto session = makeSession();
        session->recordNarration = session->recordSystemAudio = true;
        std::mutex toldLock;
        std::vector<TrackChange> told;
        session->onTrackChanged = [&](const TrackChange& change) {
            std::lock_guard lock(toldLock);
            told.push_back(change);
        };
        ::testing::internal::CaptureStderr();
        session->start();
        const double epoch = platform::hostTimeSeconds();
        stream->deliver(0x80, epoch);
        mic->deliver(480, 0.1f, epoch + 0.01);
        systemAudio->deliver(480, 0.1f, epoch + 0.02);
        c.during(*this, epoch);
        const double changed = platform::hostTimeSeconds() - epoch;
        stream->deliver(0x80, epoch + 1);
        session->stop();
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.warning);

        const auto kept = json::decode<TrackLog>(readFile(bundle() / "tracks.json"));
        const SessionBundle loaded = SessionBundle::load(bundle());
        EXPECT_EQ(kept.narrationOffset, loaded.meta.narrationOffset);
        EXPECT_EQ(kept.systemAudioOffset, loaded.meta.systemAudioOffset);
        EXPECT_FALSE(kept.webcamOffset);
        ASSERT_TRUE(kept.narrationOffset && kept.systemAudioOffset);
        EXPECT_NEAR(*kept.narrationOffset, 0.01, 1e-9);
        EXPECT_NEAR(*kept.systemAudioOffset, 0.02, 1e-9);
        std::lock_guard lock(toldLock);
        for (const std::vector<TrackChange>& changes : {told, kept.changes}) {
            ASSERT_EQ(changes.size(), 1u);
            TrackChange change = changes[0];
            if (c.change.track == Track::input) {
                EXPECT_GE(change.t, 0);
                EXPECT_LE(change.t, changed);
                change.t = 0;
            } else {
                EXPECT_NEAR(change.t, c.change.t, 1e-9);
                change.t = c.change.t;
            }
            EXPECT_EQ(change, c.change);
        }
    }
}

// A take cut off never gets its meta.json: the side tracks' offsets are on disk from a quarter
// second after they are known.
TEST_F(CaptureSessionTest, TheTrackLogHoldsTheOffsetsAsSoonAsTheyAreKnown) {
    auto session = makeSession();
    session->recordNarration = session->recordSystemAudio = session->recordWebcam = true;
    session->start();
    const double epoch = platform::hostTimeSeconds();
    mic->deliver(4410, 0.25f, epoch - 0.2);  // before the first frame
    stream->deliver(0x80, epoch);
    systemAudio->deliver(960, 0.5f, epoch + 0.125);
    ASSERT_TRUE(mirvo::testing::waitUntil([&] {
        std::lock_guard lock(cameraLog->mutex);
        return cameraLog->firstHostTime.has_value();
    }));
    const double cameraStart = *cameraLog->firstHostTime;
    TrackLog kept;
    ASSERT_TRUE(mirvo::testing::waitUntil([&] {
        try {
            kept = json::decode<TrackLog>(readFile(bundle() / "tracks.json"));
        } catch (const std::exception&) {
            return false;
        }
        return kept.narrationOffset && kept.systemAudioOffset && kept.webcamOffset;
    })) << "the offsets did not reach the file during the take";
    EXPECT_FALSE(fs::exists(bundle() / "meta.json"));
    EXPECT_NEAR(*kept.narrationOffset, -0.2, 1e-9);
    EXPECT_NEAR(*kept.systemAudioOffset, 0.125, 1e-9);
    EXPECT_NEAR(*kept.webcamOffset, cameraStart - epoch, 1e-9);
    EXPECT_TRUE(kept.changes.empty());
    stream->deliver(0x80, epoch + 0.5);
    session->stop();
    const SessionBundle loaded = SessionBundle::load(bundle());
    EXPECT_EQ(json::decode<TrackLog>(readFile(bundle() / "tracks.json")),
              (TrackLog{loaded.meta.narrationOffset,
                        loaded.meta.webcamOffset,
                        loaded.meta.systemAudioOffset,
                        {}}));

    // A take with nothing to say of its tracks leaves no such file.
    fs::remove_all(bundle());
    record(*makeSession(), [] {});
    EXPECT_FALSE(fs::exists(bundle() / "tracks.json"));
}

TEST_F(CaptureSessionTest, EventsFileGrowsDuringTheTakeFromTheFirstFrameOn) {
    auto session = makeSession();
    session->start();
    input->deliver(button(Type::buttonPress, 1, 1, 1));  // before the clock: never written
    std::this_thread::sleep_for(5ms);
    stream->deliver(0x80, platform::hostTimeSeconds());
    input->deliver(button(Type::buttonPress, 1, 2, 2));
    const fs::path file = bundle() / "events.jsonl";
    std::vector<InputEvent> partial;
    ASSERT_TRUE(mirvo::testing::waitUntil([&] {
        partial = JSONL::decode<InputEvent>(readFile(file));
        return !withoutMoves(partial).empty();
    })) << "no click reached the file during the take";
    const auto clicks = withoutMoves(partial);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].pos, (Vec2{2, 2}));
    for (const InputEvent& e : partial) EXPECT_GE(e.t, 0);
    session->stop();
    EXPECT_EQ(JSONL::decode<InputEvent>(readFile(file)), SessionBundle::load(bundle()).events);
}

TEST_F(CaptureSessionTest, ACrashKeepsTheInputUpToAboutASecondBefore) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The dying process runs this test afresh and finds its folder through the environment.
    static constexpr const char* kFolderVariable = "MIRVO_TEST_CRASH_BUNDLE";
    if (!std::getenv(kFolderVariable)) ::setenv(kFolderVariable, bundle().c_str(), 1);
    const fs::path folder = std::getenv(kFolderVariable);
    constexpr double kKillAfter = 2.5;
    EXPECT_EXIT(
        {
            CaptureDevices devices;
            devices.displayServer = std::make_unique<FakeDisplayServer>(server);
            auto listener = std::make_unique<platform::FakeInputListener>();
            auto feed = listener->feed();
            devices.input = std::move(listener);
            devices.screen = std::make_unique<platform::FakeScreenStream>(stream);
            devices.masterSink = [this](const fs::path&, int, int) {
                return std::make_unique<ScriptedSink>(sink);
            };
            CaptureSession session(folder, std::move(devices));
            session.start();
            stream->deliver(0x80, platform::hostTimeSeconds());
            feed->deliver(button(Type::buttonPress, 1, 1, 2));
            feed->deliver(key(38, XK_a, XK_A));
            std::this_thread::sleep_for(std::chrono::duration<double>(kKillAfter));
            std::raise(SIGKILL);
        },
        ::testing::KilledBySignal(SIGKILL), "");
    const auto events = JSONL::decode<InputEvent>(readFile(folder / "events.jsonl"));
    const auto recorded = withoutMoves(events);
    ASSERT_EQ(recorded.size(), 2u);
    EXPECT_EQ(recorded[0].kind, EventKind::click);
    EXPECT_EQ(recorded[1].key, "a");
    ASSERT_FALSE(events.empty());
    EXPECT_GE(events.back().t, kKillAfter - 1.4);
    fs::remove_all(folder);
}

TEST(DisplayLookup, FindsTheDisplayContainingAPointElseTheMainOne) {
    auto script = std::make_shared<ServerScript>();
    FakeDisplayServer server(script);
    script->displays = {{kSide, {1920, 0, 1280, 1024}, false}, {kMain, {0, 0, 1920, 1080}, true}};
    struct Case {
        double x, y;
        std::uint32_t id;
    };
    for (const Case& c : {Case{10, 10, kMain}, Case{1919.5, 1079, kMain}, Case{1920, 0, kSide},
                          Case{3199, 1023, kSide}, Case{2000, 1000, kSide},
                          Case{100, 1080, kMain},  // below the main display: no display
                          Case{-1, 5, kMain}, Case{5000, 5000, kMain}}) {
        SCOPED_TRACE(::testing::Message() << c.x << ", " << c.y);
        EXPECT_EQ(displayID(server, c.x, c.y), c.id);
    }
    script->pointer = platform::PointerPosition{2500, 500};
    EXPECT_EQ(displayIDUnderCursor(server), kSide);
    script->pointer.reset();  // unreadable: taken at (0, 0)
    EXPECT_EQ(displayIDUnderCursor(server), kMain);

    script->displays[1].primary = false;  // without a primary output the first one is main
    EXPECT_EQ(displayID(server, -1, -1), kSide);
    script->displays.clear();
    EXPECT_EQ(displayID(server, 0, 0), 0u);
}

}  // namespace
}  // namespace mirvo::capture
