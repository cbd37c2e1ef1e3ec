// Playback, steps, jumps and seeks of the live preview on a fake clock, with plans applied as a
// finished planning would.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThreadPool>
#include <cmath>
#include <limits>

#include "app/model/system/WorkPool.h"
#include "app/model/tests/FakeClock.h"
#include "app/preview/LivePreviewEngine.h"
#include "app/preview/tests/LivePreviewEngineProbe.h"
#include "render/tests/fixtures/SyntheticBundle.h"

namespace mirvo::app {
namespace {

using Probe = LivePreviewEngineProbe;

EditPlan planOf(std::vector<SpeedSegment> segments, double fps = 30) {
    EditPlan plan;
    plan.output = {1280, 720, fps};
    plan.timeRemap = std::move(segments);
    return plan;
}

class LivePreviewTransport : public ::testing::Test {
  protected:
    // A ready engine showing `plan` (a 10 s recording at 30 fps by default) on the edit timeline
    // `timeline` (the same plan when none).
    void showPlan(EditPlan plan = planOf({{0, 10, 1}}), std::optional<EditPlan> timeline = {}) {
        Probe::setState(engine, LivePreviewEngine::State::ready());
        Probe::applyPlans(engine, std::move(plan), std::move(timeline));
    }

    testing::FakeClock clock;
    LivePreviewEngine engine{clock};
};

TEST_F(LivePreviewTransport, PlayStartsOverAtTheEndAndStopsExactlyThere) {
    showPlan();
    Probe::setTOut(engine, 9.97);
    engine.play();
    EXPECT_TRUE(engine.isPlaying());
    EXPECT_EQ(engine.tOut(), 0) << "within 0.05 s of the end, play starts again from the start";
    engine.pause();

    Probe::setTOut(engine, 9.9);
    engine.play();
    EXPECT_EQ(engine.tOut(), 9.9) << "play() moves nothing; the first tick does";
    clock.advance(1);
    EXPECT_EQ(engine.tOut(), 10);
    EXPECT_FALSE(engine.isPlaying());
    EXPECT_EQ(clock.pendingCount(), 0u) << "no tick is left scheduled once playback ended";
}

TEST_F(LivePreviewTransport, TicksAdvanceOneThirtiethOnAGridFromTheStart) {
    showPlan();
    Probe::setTOut(engine, 2);
    engine.play();
    clock.advance(0.1 + 1e-9);
    EXPECT_NEAR(engine.tOut(), 2.1, 1e-9) << "three ticks in a tenth of a second";
    EXPECT_EQ(clock.pendingCount(), 1u) << "one tick scheduled at a time";

    // Playing again restarts the grid; pausing leaves nothing behind.
    engine.play();
    clock.advance(1.0 / 30 + 1e-9);
    EXPECT_NEAR(engine.tOut(), 2.1 + 1.0 / 30, 1e-9);
    engine.pause();
    EXPECT_FALSE(engine.isPlaying());
    EXPECT_EQ(clock.pendingCount(), 0u);
    clock.advance(1);
    EXPECT_NEAR(engine.tOut(), 2.1 + 1.0 / 30, 1e-9);
}

TEST_F(LivePreviewTransport, PlayAndStepNeedAReadyEngineWithAPlan) {
    engine.play();
    engine.step(1);
    EXPECT_FALSE(engine.isPlaying());
    EXPECT_FALSE(engine.scrubHint());
    EXPECT_EQ(clock.pendingCount(), 0u);

    // A plan but still preparing the proxy.
    Probe::applyPlans(engine, planOf({{0, 10, 1}}));
    Probe::setState(engine, LivePreviewEngine::State::preparing(0.5));
    engine.play();
    engine.step(1);
    EXPECT_FALSE(engine.isPlaying());
    EXPECT_EQ(engine.tOut(), 0);
    EXPECT_FALSE(engine.scrubHint());

    // Ready but nothing planned yet.
    LivePreviewEngine fresh{clock};
    Probe::setState(fresh, LivePreviewEngine::State::ready());
    fresh.play();
    fresh.step(1);
    EXPECT_FALSE(fresh.isPlaying());
    EXPECT_FALSE(fresh.scrubHint());
}

TEST_F(LivePreviewTransport, StepMovesWholeFramesWithinThePlan) {
    struct Case {
        const char* name;
        double fps;
        double duration;
        double from;
        int frames;
        double tOut;
        const char* hint;
    };
    const Case cases[] = {
        {"one forward", 30, 10, 1.0, 1, 31.0 / 30, "0:01.0 · frame 31"},
        {"back from the first frame", 30, 10, 0, -1, 0, "0:00.0 · frame 0"},
        {"on from the last frame", 30, 10, 10, 1, 10, "0:10.0 · frame 300"},
        {"far past the end", 30, 10, 5, 1000, 10, "0:10.0 · frame 300"},
        {"a rate below 1 steps whole seconds", 0.5, 10, 3.0, 1, 4, "0:04.0 · frame 4"},
        {"minutes", 30, 100, 75.3, 0, 2259.0 / 30, "1:15.3 · frame 2259"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LivePreviewEngine e{clock};
        Probe::setState(e, LivePreviewEngine::State::ready());
        Probe::applyPlans(e, planOf({{0, c.duration, 1}}, c.fps));
        Probe::setTOut(e, c.from);
        e.step(c.frames);
        EXPECT_NEAR(e.tOut(), c.tOut, 1e-9);
        ASSERT_TRUE(e.scrubHint());
        EXPECT_EQ(e.scrubHint()->toStdString(), c.hint);
    }
}

TEST_F(LivePreviewTransport, RepeatedStepsNeverStickOnAFrame) {
    showPlan();
    for (int i = 1; i <= 120; ++i) {
        engine.step(1);
        ASSERT_EQ(engine.scrubHint()->toStdString(), QStringLiteral("0:%1 · frame %2")
                                                         .arg(i / 30.0, 4, 'f', 1, QLatin1Char('0'))
                                                         .arg(i)
                                                         .toStdString());
    }
    for (int i = 119; i >= 0; --i) {
        engine.step(-1);
        ASSERT_TRUE(engine.scrubHint()->endsWith(QStringLiteral("frame %1").arg(i)))
            << engine.scrubHint()->toStdString();
    }
}

TEST_F(LivePreviewTransport, StepPausesAndItsHintGoesSoonAfterTheLastStep) {
    showPlan();
    engine.play();
    engine.step(1);
    EXPECT_FALSE(engine.isPlaying());

    clock.advance(0.5);
    engine.step(1);
    clock.advance(0.85);
    EXPECT_TRUE(engine.scrubHint()) << "1.35 s after the first step, 0.85 s after the second";
    clock.advance(0.1);
    EXPECT_FALSE(engine.scrubHint());
    EXPECT_EQ(clock.pendingCount(), 0u);
}

TEST_F(LivePreviewTransport, SkipStaysInsideThePlanAndKeepsPlaying) {
    struct Case {
        double from;
        double by;
        double to;
    };
    showPlan();
    engine.play();
    for (const Case& c : {Case{3, -5, 0}, Case{8, 5, 10}, Case{4, 5, 9}}) {
        Probe::setTOut(engine, c.from);
        engine.skip(c.by);
        EXPECT_EQ(engine.tOut(), c.to) << c.from << " by " << c.by;
    }
    EXPECT_TRUE(engine.isPlaying());

    LivePreviewEngine unplanned{clock};
    unplanned.skip(5);
    EXPECT_EQ(unplanned.tOut(), 0);
}

TEST_F(LivePreviewTransport, SetTOutClampsAndKeepsPlaying) {
    showPlan();
    engine.play();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (auto [in, out] : {std::pair{4.5, 4.5}, {-1.0, 0.0}, {12.0, 10.0}, {nan, 0.0}}) {
        Probe::setTOut(engine, 3);
        engine.setTOut(in);
        EXPECT_EQ(engine.tOut(), out) << in;
    }
    EXPECT_TRUE(engine.isPlaying());
}

TEST_F(LivePreviewTransport, SeekingTheTimelineMeetsThePreviewInSourceTime) {
    engine.seekTimeline(3);
    EXPECT_EQ(engine.tOut(), 0) << "no plan: nothing to seek in";
    EXPECT_EQ(engine.playheadTimeline(), 0);

    // No trims: the two time axes are the same.
    showPlan();
    engine.seekTimeline(3.2);
    EXPECT_NEAR(engine.tOut(), 3.2, 1e-9);
    EXPECT_NEAR(engine.playheadTimeline(), 3.2, 1e-9);

    // Five seconds trimmed from the start of a 20 s recording.
    showPlan(planOf({{5, 20, 1}}), planOf({{0, 20, 1}}));
    struct Case {
        double x;
        double tOut;
    };
    for (const Case& c : {Case{2, 0}, Case{7, 2}, Case{19, 14}, Case{25, 15}}) {
        engine.seekTimeline(c.x);
        EXPECT_NEAR(engine.tOut(), c.tOut, 1e-9) << "timeline " << c.x;
    }
    Probe::setTOut(engine, 2);
    EXPECT_NEAR(engine.playheadTimeline(), 7, 1e-9);
}

// The edit timeline's data from a real recording: the waveform and filmstrip come from the pool.
class LivePreviewTimeline : public LivePreviewTransport {
  protected:
    static void SetUpTestSuite() {
        s_dir = new QTemporaryDir;
        ASSERT_TRUE(s_dir->isValid());
        auto spec = mirvo::testing::tinyBundleSpec();
        spec.duration = 12;
        spec.narration = true;
        mirvo::testing::writeSyntheticBundle(bundle(), spec);
    }
    static void TearDownTestSuite() {
        delete s_dir;
        s_dir = nullptr;
    }
    static std::filesystem::path bundle() {
        return std::filesystem::path(s_dir->path().toStdString()) / "take.mirvo";
    }

    void SetUp() override {
        Probe::setBundle(engine, bundle());
        Probe::setState(engine, LivePreviewEngine::State::ready());
        QObject::connect(&engine, &LivePreviewEngine::thumbnailsChanged,
                         [this] { ++thumbnailLoads; });
        QObject::connect(&engine, &LivePreviewEngine::waveformChanged, [this] { ++waveforms; });
    }
    // Lets the pool finish and delivers what it posted back.
    static void settle() {
        ASSERT_TRUE(workPool()->waitForDone(30000));
        QCoreApplication::sendPostedEvents();
    }
    // A plan of the whole recording up to `seconds`, its narration mixed in.
    static EditPlan narrated(double seconds) {
        EditPlan plan = planOf({{0, seconds, 1}});
        plan.narration = NarrationPlan{"narration.wav", 0.1, 0};
        return plan;
    }

    int thumbnailLoads = 0;
    int waveforms = 0;
    static inline QTemporaryDir* s_dir = nullptr;
};

TEST_F(LivePreviewTimeline, FilmstripReloadsOnlyWhenItsTimesMove) {
    Probe::applyPlans(engine, narrated(8));
    settle();
    ASSERT_EQ(engine.thumbnails().size(), 18u);
    EXPECT_EQ(engine.thumbnails().front().height(), 90) << "never scaled up to 120 pixels";
    EXPECT_EQ(thumbnailLoads, 1);

    Probe::applyPlans(engine, narrated(8));
    settle();
    EXPECT_EQ(thumbnailLoads, 1) << "same trims, same timeline: the frames stay";

    Probe::applyPlans(engine, narrated(11));
    settle();
    EXPECT_EQ(thumbnailLoads, 2) << "a longer timeline moves every frame";
    EXPECT_EQ(engine.thumbnails().size(), 18u);
}

TEST_F(LivePreviewTimeline, WaveformHasItsBinsAndOnlyTheNewestPlansResultsLand) {
    Probe::applyPlans(engine, narrated(8));
    settle();
    ASSERT_EQ(engine.waveform().size(), 480u);
    EXPECT_GT(*std::max_element(engine.waveform().begin(), engine.waveform().end()), 0.01f);
    EXPECT_EQ(waveforms, 1);

    // A plan replaced before its tasks report: only the newer one lands. The empty timeline
    // clears the filmstrip, and the longer plan's frames, arriving later, must not refill it.
    Probe::applyPlans(engine, narrated(11));
    EditPlan silent = planOf({{0, 6, 1}});
    Probe::applyPlans(engine, silent, planOf({}));
    settle();
    EXPECT_TRUE(engine.thumbnails().empty());
    EXPECT_TRUE(engine.waveform().empty()) << "the newest plan's timeline is empty";
    EXPECT_EQ(waveforms, 2);
}

TEST_F(LivePreviewTimeline, AMissingMovieLeavesTheFilmstripEmpty) {
    Probe::setBundle(engine, bundle() / "missing");
    Probe::applyPlans(engine, narrated(8));
    settle();
    EXPECT_TRUE(engine.thumbnails().empty());
    EXPECT_TRUE(engine.waveform().empty());
}

}  // namespace
}  // namespace mirvo::app
