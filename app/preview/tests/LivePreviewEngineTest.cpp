#include "app/preview/LivePreviewEngine.h"

#include <gtest/gtest.h>

#include <QtCore/qtestsupport_core.h>
#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <ostream>
#include <vector>

#include "app/model/system/WorkPool.h"
#include "app/model/tests/FakeClock.h"
#include "app/preview/PreviewBackgrounds.h"
#include "app/preview/tests/LivePreviewEngineProbe.h"
#include "core/tests/TempDir.h"
#include "platform/media/FrameGrabber.h"
#include "platform/media/VideoDecoder.h"
#include "render/BackgroundRenderer.h"
#include "render/FrameCompositor.h"
#include "render/tests/fixtures/SyntheticBundle.h"

namespace mirvo::app {

void PrintTo(const LivePreviewEngine::State& state, std::ostream* out) {
    static const char* const kinds[] = {"empty", "preparingProxy", "failed", "ready"};
    *out << kinds[static_cast<int>(state.kind)] << "(" << state.progress << ", \""
         << state.message.toStdString() << "\")";
}

namespace {

namespace fs = std::filesystem;
using Kind = LivePreviewEngine::State::Kind;
using Probe = LivePreviewEngineProbe;
using mirvo::testing::TempDir;

// Results come back from the pool and the preview's thread as queued calls: wait for them with a
// deadline instead of for a fixed time.
bool waitFor(const std::function<bool()>& condition) {
    return QTest::qWaitFor(condition, 60000);
}

// Lets every task started so far finish and its results arrive (a load takes two trips).
void settle() {
    for (int i = 0; i < 3; ++i) {
        workPool()->waitForDone();
        QCoreApplication::sendPostedEvents();
    }
}

// The synthetic recordings, written once for all tests (each keeps the proxy its first load built).
struct Recordings {
    mirvo::testing::TempDir dir;
    fs::path small, webcam, large;
    Recordings() {
        mirvo::testing::BundleSpec spec;
        spec.duration = 2;
        small = dir.path() / "small.mirvo";
        mirvo::testing::writeSyntheticBundle(small, spec);
        spec.webcam = true;
        webcam = dir.path() / "webcam.mirvo";
        mirvo::testing::writeSyntheticBundle(webcam, spec);
        spec.webcam = false;
        spec.width = 1280;
        spec.height = 720;
        large = dir.path() / "large.mirvo";
        mirvo::testing::writeSyntheticBundle(large, spec);
    }
};

class LivePreviewEngineTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { s_recordings = new Recordings; }
    static void TearDownTestSuite() {
        delete s_recordings;
        s_recordings = nullptr;
    }
    void SetUp() override {
        QObject::connect(&engine, &LivePreviewEngine::stateChanged,
                         [this] { states.push_back(engine.state()); });
        QObject::connect(&engine, &LivePreviewEngine::frameChanged,
                         [this](const QImage& f) { frames.push_back(f); });
    }
    void TearDown() override {
        waitFor([this] { return !Probe::composeBusy(engine); });
        settle();
    }

    static const Recordings& recordings() { return *s_recordings; }

    void loadReady(const fs::path& bundle) {
        engine.load(bundle);
        ASSERT_TRUE(waitFor([this] { return engine.state().kind != Kind::preparingProxy; }));
        ASSERT_EQ(engine.state(), LivePreviewEngine::State::ready())
            << engine.state().message.toStdString();
    }
    // An update, the wait, and the planning's result applied.
    void planned(const PreviewInputs& inputs) {
        const int applied = engine.plansApplied();
        engine.update(inputs);
        clock.advance(0.08);
        ASSERT_TRUE(waitFor([&] { return engine.plansApplied() > applied; }));
    }
    void composed() {
        ASSERT_TRUE(waitFor([this] { return !Probe::composeBusy(engine); }));
    }

    mirvo::app::testing::FakeClock clock;
    LivePreviewEngine engine{clock};
    std::vector<LivePreviewEngine::State> states;
    std::vector<QImage> frames;

  private:
    static Recordings* s_recordings;
};

Recordings* LivePreviewEngineTest::s_recordings = nullptr;

// ---- Loading ----------------------------------------------------------------------------------

TEST_F(LivePreviewEngineTest, LoadPreparesTheProxyThenIsReadyAndLateProgressChangesNothing) {
    TempDir dir;
    const fs::path bundle = dir.path() / "fresh.mirvo";
    fs::copy(recordings().small, bundle);
    fs::remove(bundle / "proxy.mp4");

    loadReady(bundle);
    ASSERT_GE(states.size(), 2u);
    EXPECT_EQ(states.front(), LivePreviewEngine::State::preparing(0));
    EXPECT_EQ(states.back(), LivePreviewEngine::State::ready());
    for (std::size_t i = 1; i + 1 < states.size(); ++i) {
        EXPECT_EQ(states[i].kind, Kind::preparingProxy);
        EXPECT_GE(states[i].progress, states[i - 1].progress);
    }
    EXPECT_GT(states.size(), 2u) << "a build reports progress";
    EXPECT_FALSE(engine.hasWebcam());
    EXPECT_EQ(engine.proxyToMaster(), 1.0);  // 640 wide: the proxy keeps the size
    // The load turned the view black first.
    ASSERT_FALSE(frames.empty());
    EXPECT_TRUE(frames.front().isNull());

    // Progress of the finished build arriving late is dropped.
    Probe::progress(engine, 0.7);
    EXPECT_EQ(engine.state(), LivePreviewEngine::State::ready());

    // The same recording again starts over and, the proxy being there, reports no progress.
    states.clear();
    loadReady(bundle);
    EXPECT_EQ(states, (std::vector{LivePreviewEngine::State::preparing(0),
                                   LivePreviewEngine::State::ready()}));

    // No recording: empty, nothing playing.
    engine.load(std::nullopt);
    EXPECT_EQ(engine.state(), LivePreviewEngine::State::empty());
    EXPECT_EQ(engine.duration(), 0);
    settle();
    EXPECT_EQ(engine.state(), LivePreviewEngine::State::empty());
}

TEST_F(LivePreviewEngineTest, TheWebcamReaderExistsExactlyWhenTheRecordingHasAWebcamMovie) {
    loadReady(recordings().webcam);
    EXPECT_TRUE(engine.hasWebcam());
    loadReady(recordings().small);
    EXPECT_FALSE(engine.hasWebcam());
}

// A proxy that cannot be read is built again rather than leaving the preview black for good: the
// recording is measured at its own scale, not at that of the recording loaded before, and
// composes.
TEST_F(LivePreviewEngineTest, AnUnreadableProxyIsBuiltAgainAndMeasuredAnew) {
    loadReady(recordings().large);
    ASSERT_NE(engine.proxyToMaster(), 1.0);
    TempDir dir;
    const fs::path bundle = dir.path() / "unreadable.mirvo";
    fs::copy(recordings().small, bundle);
    std::ofstream(bundle / "proxy.mp4", std::ios::trunc) << "not a movie";
    loadReady(bundle);
    EXPECT_TRUE(platform::VideoDecoder::readsWhole(bundle / "proxy.mp4"));
    EXPECT_EQ(engine.proxyToMaster(), 1.0);  // 640 wide: the proxy keeps the size
    planned(PreviewInputs{});
    EXPECT_TRUE(waitFor([this] { return !engine.frame().isNull(); }));
}

TEST_F(LivePreviewEngineTest, FailuresShowTheErrorsText) {
    const struct {
        const char* name;
        void (*spoil)(const fs::path& bundle);
        const char* textHas;
    } cases[] = {
        {"no master", [](const fs::path& b) { fs::remove(b / "screen.mov"); }, "screen.mov"},
        {"a master without pictures",
         [](const fs::path& b) {
             fs::remove(b / "screen.mov");
             fs::copy_file(b / "narration.wav", b / "screen.mov");
         },
         "Mirvo error 50"},
        {"meta.json missing, the proxy there",
         [](const fs::path& b) { fs::remove(b / "meta.json"); }, "meta.json"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path bundle = dir.path() / "broken.mirvo";
        mirvo::testing::BundleSpec spec;
        spec.duration = 0.5;
        spec.narration = true;
        mirvo::testing::writeSyntheticBundle(bundle, spec);
        c.spoil(bundle);
        engine.load(bundle);
        ASSERT_TRUE(waitFor([this] { return engine.state().kind != Kind::preparingProxy; }));
        EXPECT_EQ(engine.state().kind, Kind::failed);
        EXPECT_TRUE(engine.state().message.contains(c.textHas))
            << engine.state().message.toStdString();
    }
}

// Whichever way the earlier recording's load ends, it ends after the later one was selected and
// changes nothing of it.
TEST_F(LivePreviewEngineTest, AnEarlierLoadNeverChangesTheRecordingLoadedSince) {
    TempDir dir;
    const fs::path broken = dir.path() / "broken.mirvo";
    fs::create_directories(broken);
    const struct {
        const char* name;
        fs::path first, second;
        Kind outcome;
    } cases[] = {
        {"the earlier one fails", broken, recordings().webcam, Kind::ready},
        {"the earlier one gets ready", recordings().webcam, broken, Kind::failed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine.load(c.first);
        engine.load(c.second);
        settle();
        EXPECT_EQ(engine.state().kind, c.outcome);
        EXPECT_EQ(engine.hasWebcam(), c.second == recordings().webcam);
    }
}

// ---- Planning ---------------------------------------------------------------------------------

TEST_F(LivePreviewEngineTest, ABurstOfUpdatesPlansOnce80msAfterTheLast) {
    PreviewInputs inputs;
    engine.update(inputs);  // nothing loaded: ignored
    clock.advance(1);
    EXPECT_EQ(engine.plansStarted(), 0);

    loadReady(recordings().small);
    for (int i = 0; i < 10; ++i) {
        inputs.settings.padding = 0.01 * i;
        engine.update(inputs);
        clock.advance(0.02);
    }
    clock.advance(0.059);
    EXPECT_EQ(engine.plansStarted(), 0);
    clock.advance(0.002);
    EXPECT_EQ(engine.plansStarted(), 1);
    ASSERT_TRUE(waitFor([this] { return engine.plansApplied() == 1; }));
    clock.advance(1);
    settle();
    EXPECT_EQ(engine.plansStarted(), 1);
    EXPECT_EQ(engine.plansApplied(), 1);
    ASSERT_TRUE(engine.plan());
    EXPECT_EQ(engine.plan()->style, inputs.settings.styleSpec({}));  // the last update's
    EXPECT_GT(engine.duration(), 1.5);
}

TEST_F(LivePreviewEngineTest, AnUpdateDuringPlanningReplacesItsResult) {
    loadReady(recordings().small);
    PreviewInputs wide;
    PreviewInputs tall;
    tall.settings.aspect = AppSettings::Aspect::vertical;
    engine.update(wide);
    clock.advance(0.08);
    ASSERT_EQ(engine.plansStarted(), 1);
    // No event is handled in between: whenever the first planning ends, its result comes after.
    engine.update(tall);
    clock.advance(0.08);
    ASSERT_EQ(engine.plansStarted(), 2);
    ASSERT_TRUE(waitFor([this] { return engine.plansApplied() >= 1; }));
    settle();
    EXPECT_EQ(engine.plansApplied(), 1);
    EXPECT_EQ(engine.plan()->output.width, 404);
}

TEST_F(LivePreviewEngineTest, TrimsKeepTheWholeRecordingOnTheTimeline) {
    TempDir dir;
    const fs::path bundle = dir.path() / "trimmed.mirvo";
    fs::copy(recordings().small, bundle);
    loadReady(bundle);
    PreviewInputs inputs;
    planned(inputs);
    EXPECT_EQ(engine.timelineDuration(), engine.duration());
    EXPECT_EQ(engine.timelinePlan(), engine.plan());
    const double whole = engine.duration();

    inputs.overrides.removedRanges = {{0, 0.5}};
    planned(inputs);
    EXPECT_LT(engine.duration(), whole);
    EXPECT_GT(engine.timelineDuration(), engine.duration());
    EXPECT_NEAR(engine.timelineDuration(), whole, 1e-9);

    // The events gone: the update is dropped and the plan stays.
    fs::remove(bundle / "events.jsonl");
    const double trimmed = engine.duration();
    engine.update(PreviewInputs{});
    clock.advance(0.08);
    settle();
    EXPECT_EQ(engine.plansStarted(), 3);
    EXPECT_EQ(engine.plansApplied(), 2);
    EXPECT_EQ(engine.duration(), trimmed);
}

// Settings the export refuses reach no compositor in the preview either: it fails with the export's
// words until a plan that passes comes. Numbers the planner brings within range still preview.
TEST_F(LivePreviewEngineTest, APlanTheExportRefusesFailsWithTheExportsWords) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const auto setting = [](double AppSettings::*field, double value) {
        return [field, value](PreviewInputs& in) { in.settings.*field = value; };
    };
    const QString corner = "editplan.json: style.cornerRadius must be between 0 and 1000";
    const QString padding = "editplan.json: style.padding must be between 0 and 0.45";
    const QString fps = "editplan.json: output.fps must be between 1 and 240";
    const struct {
        const char* name;
        std::function<void(PreviewInputs&)> spoil;
        QString refusal;  // empty: previewed
    } cases[] = {
        {"corner radius NaN", setting(&AppSettings::cornerRadius, nan), corner},
        {"corner radius 1e308", setting(&AppSettings::cornerRadius, 1e308), corner},
        {"corner radius 5000", setting(&AppSettings::cornerRadius, 5000), corner},
        {"corner radius negative", setting(&AppSettings::cornerRadius, -1), corner},
        {"padding NaN", setting(&AppSettings::padding, nan), padding},
        {"padding 1e308", setting(&AppSettings::padding, 1e308), padding},
        {"padding infinite", setting(&AppSettings::padding, inf), padding},
        {"padding negative", setting(&AppSettings::padding, -0.1), padding},
        {"shadow opacity 2", setting(&AppSettings::shadowOpacity, 2),
         "editplan.json: style.shadowOpacity must be between 0 and 1"},
        {"cursor scale 1e308", setting(&AppSettings::cursorScale, 1e308),
         "editplan.json: style.cursorScale must be between 0 and 10"},
        {"frame rate NaN", setting(&AppSettings::fps, nan), fps},
        {"frame rate 0", setting(&AppSettings::fps, 0), fps},
        {"frame rate 1e308", setting(&AppSettings::fps, 1e308), fps},
        {"narration gain 1e308",
         [](PreviewInputs& in) {
             in.narration = NarrationPlan{"narration.wav", 0, 1e308};
         },
         "editplan.json: narration.gainDb must be between -120 and 60"},
        {"webcam size NaN",
         [nan](PreviewInputs& in) {
             in.webcam = WebcamPlan();
             in.webcam->size = nan;
         },
         "editplan.json: webcam.size must be between 0 and 0.5"},
        {"typing speed NaN", setting(&AppSettings::typingSpeed, nan), {}},
        {"typing speed 1e308", setting(&AppSettings::typingSpeed, 1e308), {}},
        {"idle threshold 1e308", setting(&AppSettings::idleThreshold, 1e308), {}},
        {"idle threshold negative", setting(&AppSettings::idleThreshold, -1), {}},
    };
    loadReady(recordings().small);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PreviewInputs spoiled;
        c.spoil(spoiled);
        const int compositions = engine.compositions();
        if (c.refusal.isEmpty()) {
            planned(spoiled);
            EXPECT_EQ(engine.state(), LivePreviewEngine::State::ready());
            composed();
            EXPECT_GT(engine.compositions(), compositions);
            continue;
        }
        engine.update(spoiled);
        clock.advance(0.08);
        ASSERT_TRUE(waitFor([this] { return engine.state().kind == Kind::failed; }));
        EXPECT_EQ(engine.state().message, c.refusal);
        engine.play();
        EXPECT_FALSE(engine.isPlaying());
        engine.requestFrame();
        settle();
        EXPECT_EQ(engine.compositions(), compositions);

        // Back within range, the preview shows again.
        planned(PreviewInputs{});
        EXPECT_EQ(engine.state(), LivePreviewEngine::State::ready());
        composed();
        EXPECT_GT(engine.compositions(), compositions);
    }

    // Refused while the recording is still being opened: the refusal shows once it is open.
    TempDir dir;
    const fs::path bundle = dir.path() / "fresh.mirvo";
    fs::copy(recordings().small, bundle);
    fs::remove(bundle / "proxy.mp4");
    const int compositions = engine.compositions();
    engine.load(bundle);
    PreviewInputs spoiled;
    spoiled.settings.cornerRadius = 5000;
    engine.update(spoiled);
    clock.advance(0.08);
    ASSERT_TRUE(waitFor([this] { return engine.state().kind != Kind::preparingProxy; }));
    settle();
    EXPECT_EQ(engine.state(), LivePreviewEngine::State::failedWith(corner));
    EXPECT_EQ(engine.compositions(), compositions);
}

TEST_F(LivePreviewEngineTest, ANewPlanKeepsThePlayheadInside) {
    EditPlan plan;
    plan.output = {1280, 720, 30};
    plan.timeRemap = {{0, 12, 1}};
    Probe::setTOut(engine, 20);
    Probe::applyPlans(engine, plan);
    EXPECT_NEAR(engine.tOut(), 11.99, 1e-12);
    plan.timeRemap.clear();
    Probe::applyPlans(engine, plan);
    EXPECT_EQ(engine.tOut(), 0);
}

// ---- Frames -----------------------------------------------------------------------------------

TEST_F(LivePreviewEngineTest, FramesHaveThePreviewCanvasAndMatchTheRecording) {
    const struct {
        AppSettings::Aspect aspect;
        AppSettings::Resolution resolution;
        QSize canvas;
    } cases[] = {
        {AppSettings::Aspect::wide, AppSettings::Resolution::p1080, {1280, 720}},
        {AppSettings::Aspect::vertical, AppSettings::Resolution::p2160, {404, 720}},
    };
    loadReady(recordings().large);
    EXPECT_NEAR(engine.proxyToMaster(), 1280.0 / 960, 1e-12);  // a 960×540 proxy
    platform::FrameGrabber master(recordings().large / "screen.mov");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.canvas.width());
        PreviewInputs inputs;
        inputs.settings.aspect = c.aspect;
        inputs.settings.resolution = c.resolution;
        planned(inputs);
        Probe::setTOut(engine, 1.0);
        engine.requestFrame();
        composed();
        const QImage frame = engine.frame();
        ASSERT_EQ(frame.size(), c.canvas);

        // The same frame composed from the master: the proxy only loses detail.
        const EditPlan& plan = *engine.plan();
        const double s = RemapCurve(plan.timeRemap, 0.35).sourceTime(1.0);
        FrameCompositor compositor(plan.output, plan.style, QSize(1280, 720));
        CameraRig rig(plan.camera, 1280, 720);
        CameraRig::State camera = rig.step(0, 1.0 / 60);
        for (double u = 1.0 / 60; u <= 1.0; u += 1.0 / 60) camera = rig.step(u, 1.0 / 60);
        const QImage expected = compositor.compose(*master.frameAt(s), camera);
        double difference = 0;
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x) {
                const QRgb a = frame.pixel(x, y), b = expected.pixel(x, y);
                difference += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                              std::abs(qBlue(a) - qBlue(b));
            }
        EXPECT_LT(difference / (3.0 * frame.width() * frame.height()), 6.0);
    }
}

// The bubble shows the webcam movie in the plan's corner (bottom left by default).
TEST_F(LivePreviewEngineTest, AWebcamPlanAddsTheBubbleInItsCorner) {
    loadReady(recordings().webcam);
    const auto frameAtOneSecond = [this](const PreviewInputs& inputs) {
        planned(inputs);
        Probe::setTOut(engine, 1.0);
        engine.requestFrame();
        composed();
        return engine.frame().copy();
    };
    PreviewInputs inputs;
    const QImage without = frameAtOneSecond(inputs);
    inputs.webcam = WebcamPlan();
    inputs.webcam->file = (recordings().webcam / "webcam.mov").string();
    inputs.webcam->offset = 0.2;
    const QImage with = frameAtOneSecond(inputs);
    ASSERT_EQ(with.size(), without.size());
    const auto differing = [&](QRect area) {
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                n += with.pixel(x, y) != without.pixel(x, y);
        return n;
    };
    const int w = with.width() / 2, h = with.height() / 2;
    EXPECT_GT(differing(QRect(0, h, w, h)), w * h / 10);
    EXPECT_EQ(differing(QRect(w, 0, w, h)), 0);
}

// A drag of a slider re-plans again and again with the same background: its picture (the
// desktop's, a screen-sized photo) is decoded once, off the GUI thread, and again only when its
// file changes; every frame shows the picture of its plan.
TEST_F(LivePreviewEngineTest, APictureBackgroundIsDrawnOffTheGuiThreadOncePerFile) {
    TempDir dir;
    const fs::path picture = dir.path() / "background.png";
    const auto paint = [&](QColor colour) {
        QImage image(64, 36, QImage::Format_RGB32);
        image.fill(colour);
        ASSERT_TRUE(image.save(QString::fromStdString(picture.string()), "PNG"));
    };
    std::atomic<int> drawn = 0, drawnOnGuiThread = 0;
    Probe::setBackgrounds(engine, std::make_shared<PreviewBackgrounds>(
                                      [&](const StyleSpec::Background& background, int w, int h) {
                                          ++drawn;
                                          if (QThread::currentThread() == qApp->thread())
                                              ++drawnOnGuiThread;
                                          return BackgroundRenderer::image(background, w, h);
                                      }));
    loadReady(recordings().small);
    paint(Qt::red);
    PreviewInputs inputs;
    inputs.settings.backgroundID = "custom";
    inputs.settings.customBackgroundPath = picture.string();
    inputs.settings.shadowOpacity = 0;
    // The canvas's corner, inside the padding, once the plan with `padding` shows.
    const auto cornerWith = [&](double padding) {
        inputs.settings.padding = padding;
        planned(inputs);
        composed();
        return engine.frame().pixelColor(8, 8);
    };
    const auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                   std::abs(a.blue() - b.blue()) <
               12;
    };
    for (const double padding : {0.1, 0.15, 0.2})
        EXPECT_PRED2(near, cornerWith(padding), QColor(Qt::red));
    EXPECT_EQ(drawn, 1);

    // Copied over the old file, as a new custom background is.
    paint(Qt::blue);
    fs::last_write_time(picture, fs::last_write_time(picture) + std::chrono::seconds(2));
    EXPECT_PRED2(near, cornerWith(0.15), QColor(Qt::blue));
    EXPECT_EQ(drawn, 2);
    EXPECT_EQ(drawnOnGuiThread, 0);
}

TEST_F(LivePreviewEngineTest, RequestsDuringACompositionCollapseIntoOneMore) {
    loadReady(recordings().small);
    planned(PreviewInputs{});
    composed();
    const int before = engine.compositions();
    Probe::setTOut(engine, 0.5);
    engine.requestFrame();
    ASSERT_TRUE(Probe::composeBusy(engine));
    for (int i = 0; i < 5; ++i) engine.requestFrame();
    EXPECT_TRUE(Probe::pendingCompose(engine));
    Probe::setTOut(engine, 1.5);  // the pending one composes the playhead of its own time
    composed();
    ASSERT_TRUE(waitFor(
        [&] { return engine.compositions() == before + 2 && !Probe::composeBusy(engine); }));
    settle();
    EXPECT_EQ(engine.compositions(), before + 2);
    EXPECT_FALSE(Probe::pendingCompose(engine));
}

TEST_F(LivePreviewEngineTest, NothingIsComposedOrRememberedWhileTheProxyIsPrepared) {
    TempDir dir;
    const fs::path bundle = dir.path() / "fresh.mirvo";
    fs::copy(recordings().small, bundle);
    fs::remove(bundle / "proxy.mp4");
    engine.load(bundle);
    engine.update(PreviewInputs{});
    clock.advance(0.08);
    engine.requestFrame();
    EXPECT_FALSE(Probe::composeBusy(engine));
    EXPECT_FALSE(Probe::pendingCompose(engine));
    EXPECT_EQ(engine.compositions(), 0);
    // Reaching ready with a plan asks for the frame by itself.
    ASSERT_TRUE(waitFor([this] { return !engine.frame().isNull(); }));
    EXPECT_EQ(engine.frame().size(), QSize(1280, 720));
}

TEST_F(LivePreviewEngineTest, AFrameOfAnEarlierLoadIsDropped) {
    loadReady(recordings().small);
    planned(PreviewInputs{});
    composed();
    ASSERT_FALSE(engine.frame().isNull());
    engine.requestFrame();
    ASSERT_TRUE(Probe::composeBusy(engine));
    frames.clear();
    engine.load(recordings().webcam);  // while the frame is in flight
    composed();
    EXPECT_TRUE(engine.frame().isNull());
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_TRUE(frames[0].isNull());
}

}  // namespace
}  // namespace mirvo::app
