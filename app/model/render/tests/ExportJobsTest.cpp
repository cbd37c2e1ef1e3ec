#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QThreadPool>
#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/model/AppModel.h"
#include "app/model/edit/SavedOverrides.h"
#include "app/model/library/BundleFiles.h"
#include "app/model/library/SessionLibrary.h"
#include "app/model/render/DesktopShare.h"
#include "app/model/render/RenderEngine.h"
#include "app/model/system/WorkPool.h"
#include "app/model/tests/FakeTrash.h"
#include "app/model/tests/ModelFixture.h"
#include "core/Cancelled.h"
#include "core/FileIO.h"
#include "core/Json.h"
#include "core/tests/KilledJob.h"
#include "core/tests/WaitUntil.h"
#include "platform/media/VideoDecoder.h"
#include "render/tests/fixtures/SyntheticBundle.h"

namespace mirvo::app {
namespace {

namespace fs = std::filesystem;
using Kind = AppModel::Phase::Kind;

// Writes a small file where a movie or GIF would go, reporting the progress it is given. While
// held, an export waits until it is let go or stopped; a stopped one throws Cancelled.
class FakeRender final : public RenderEngine {
  public:
    struct Export {
        fs::path destination;
        EditPlan plan;
    };
    struct Gif {
        fs::path video, gif;
        double fps = 0, maxWidth = 0;
    };

    void exportMovie(const SessionBundle&, const EditPlan& plan, const fs::path& destination,
                     const Progress& progress, std::stop_token stop) override {
        std::unique_lock lock(m_mutex);
        m_exports.push_back({destination, plan});
        for (const auto& [written, total] : reports) progress(written, total);
        m_released.wait(lock, stop, [this] { return !m_held; });
        if (stop.stop_requested()) throw Cancelled{};
        if (failure) throw std::runtime_error(*failure);
        replaceFile(destination, "movie");
    }
    void makeGif(const fs::path& video, const fs::path& gif, double fps, double maxWidth) override {
        const std::lock_guard lock(m_mutex);
        m_gifs.push_back({video, gif, fps, maxWidth});
        if (gifFailure) throw std::runtime_error(*gifFailure);
        replaceFile(gif, "gif");
    }

    void hold() {
        const std::lock_guard lock(m_mutex);
        m_held = true;
    }
    void release() {
        {
            const std::lock_guard lock(m_mutex);
            m_held = false;
        }
        m_released.notify_all();
    }
    std::vector<Export> exports() {
        const std::lock_guard lock(m_mutex);
        return m_exports;
    }
    std::vector<Gif> gifs() {
        const std::lock_guard lock(m_mutex);
        return m_gifs;
    }

    // Set before the render starts.
    std::vector<std::pair<std::int64_t, std::int64_t>> reports;
    std::optional<std::string> failure;
    std::optional<std::string> gifFailure;

  private:
    std::mutex m_mutex;
    std::condition_variable_any m_released;
    bool m_held = false;
    std::vector<Export> m_exports;
    std::vector<Gif> m_gifs;
};

struct FakeShare final : DesktopShare {
    void showInFolder(const fs::path& file) override { shown.push_back(file); }
    void copyFile(const fs::path& file) override { copied.push_back(file); }
    void openWithDefaultApplication(const fs::path&) override {}
    bool canEmail() const override { return false; }
    void email(const fs::path&) override {}
    std::vector<fs::path> shown, copied;
};

// Says yes to every question (to the Trash's: "Move to Trash"), counting them.
struct AgreeingAlerts final : AlertService {
    explicit AgreeingAlerts(int& asked) : asked(asked) {}
    int runAlert(const Alert&) override {
        ++asked;
        return 0;
    }
    void activateApplication() override {}
    int& asked;
};

// Any file is music of 30 s at 100 beats a minute; a file saying "noise" cannot be read.
struct FakeMusic final : MusicAnalysis {
    double duration(const fs::path&) const override { return 30; }
    BeatGrid beatGrid(const fs::path& file) const override {
        if (readFile(file) == "noise") throw std::runtime_error("not audio");
        return {.bpm = 100, .period = 0.6, .phase = 0, .duration = 30};
    }
};

class ExportJobsTest : public testing::ModelFixture {
  protected:
    // The model with `engine` (null: this computer's exporters), the newest recording selected.
    AppModel& start(std::unique_ptr<RenderEngine> engine) {
        auto sharing = std::make_unique<FakeShare>();
        share = sharing.get();
        auto fakeTrash = std::make_unique<testing::FakeTrash>(dir.path() / "trash");
        trash = fakeTrash.get();
        AppServices services{clock,
                             writer,
                             std::make_unique<UserDefaults>(
                                 QString::fromStdString((dir.path() / "Mirvo.conf").string())),
                             std::make_unique<testing::CountingFeed>(calls),
                             nullptr,
                             nullptr,
                             std::make_unique<AgreeingAlerts>(alertsAsked),
                             std::make_unique<platform::FakePermissionProbe>(),
                             std::make_unique<testing::CountingEngines>(calls),
                             std::make_shared<FakeMusic>(),
                             std::move(sharing),
                             std::move(engine)};
        services.trash = std::move(fakeTrash);
        services.desktopPicture = [this] { return desktopPicture; };
        model = std::make_unique<AppModel>(std::move(services), sessions);
        QObject::connect(&model->status(), &AppStatus::phaseChanged,
                         [this] { phases.push_back(model->status().phase()); });
        return *model;
    }
    AppModel& start() {
        auto engine = std::make_unique<FakeRender>();
        fake = engine.get();
        return start(std::move(engine));
    }

    // A listed recording with two clicks, so that its plan has focus moments.
    fs::path recording(const std::string& name) {
        SessionBundle bundle{sessions / name, testing::meta(name), {}};
        for (const double t : {2.0, 6.0}) {
            bundle.events.push_back({t - 0.5, EventKind::move, {900, 500}});
            InputEvent click{t, EventKind::click, {900, 500}};
            click.button = 0;
            bundle.events.push_back(click);
        }
        bundle.writeMetadata();
        return bundle.url;
    }

    void changeSettings(const std::function<void(AppSettings&)>& change) {
        AppSettings settings = model->settingsStore().settings();
        change(settings);
        model->settingsStore().setSettings(settings);
    }

    // Runs the render and whatever its end starts (the GIF) to their ends.
    void finish() {
        for (int round = 0; round < 3; ++round) settle();
    }

    std::optional<EditPlan> writtenPlan(const fs::path& bundle) {
        return readJsonFile<EditPlan>(bundle / "editplan.json", SessionBundle::kEditPlanLimit);
    }

    const fs::path sessions = dir.path() / "sessions";
    FakeRender* fake = nullptr;
    FakeShare* share = nullptr;
    testing::FakeTrash* trash = nullptr;
    int alertsAsked = 0;
    std::vector<AppModel::Phase> phases;
    std::optional<std::string> desktopPicture;
};

TEST_F(ExportJobsTest, ARenderWritesBesideTheRecordingAndItsPlanInside) {
    const fs::path bundle = recording("Demo.mirvo");
    AppModel& m = start();
    m.selectSession(bundle);
    m.editSession().setTrimStart(1);  // an edit: stale, and overrides to save
    m.status().setErrorMessage(QStringLiteral("earlier"));
    m.exportJobs().render();
    EXPECT_EQ(m.status().phase(), AppModel::Phase::rendering(0));
    EXPECT_FALSE(m.status().errorMessage());
    // Saved at once, not 0.6 s later.
    EXPECT_FALSE(writesOf(overridesFile(bundle)).empty());
    finish();

    ASSERT_EQ(fake->exports().size(), 1u);
    const auto exported = fake->exports()[0];
    EXPECT_EQ(exported.destination, sessions / "Demo.mp4");
    const auto plan = writtenPlan(bundle);
    ASSERT_TRUE(plan);
    EXPECT_EQ(*plan, exported.plan);
    EXPECT_EQ(plan->output.width, 1920);
    EXPECT_EQ(plan->output.height, 1080);
    ASSERT_TRUE(plan->focusMoments);
    EXPECT_FALSE(plan->focusMoments->empty());
    EXPECT_EQ(m.editSession().focusMoments(), *plan->focusMoments);
    EXPECT_EQ(m.status().phase().kind, Kind::idle);
    EXPECT_FALSE(m.status().renderStale());
    EXPECT_EQ(m.exportJobs().renderGeneration(), 1);
    EXPECT_EQ(m.status().toast(), QStringLiteral("Video exported"));
    ASSERT_TRUE(m.recordings().selectedItem());
    EXPECT_TRUE(m.recordings().selectedItem()->hasRender);
}

// Analyses of recordings the user has left can fill every thread of the pool for minutes; an
// export asked for meanwhile still starts at once, and so does the GIF made from it.
TEST_F(ExportJobsTest, AnExportStartsWhileAnalysesThatNeverFinishHoldEveryThread) {
    const fs::path bundle = recording("Demo.mirvo");
    AppModel& m = start();
    m.selectSession(bundle);
    settle();
    QThreadPool& pool = *workPool();
    std::mutex lock;
    std::condition_variable released;
    bool release = false;
    // As many never-ending tasks as the pool has threads, and eight more waiting behind them.
    const int blockers = pool.maxThreadCount() + 8;
    for (int i = 0; i < blockers; ++i)
        pool.start([&] {
            std::unique_lock guard(lock);
            released.wait(guard, [&] { return release; });
        });
    const auto releaseAll = [&] {
        {
            const std::lock_guard guard(lock);
            release = true;
        }
        released.notify_all();
    };

    m.exportJobs().render();
    const bool exported =
        mirvo::testing::waitUntil([&] { return fake->exports().size() == 1; }, 20);
    if (exported) {
        // Its end comes back to the model, and the GIF of the new movie starts as well.
        ASSERT_TRUE(mirvo::testing::waitUntil(
            [&] {
                QCoreApplication::sendPostedEvents();
                return m.status().phase().kind == Kind::idle;
            },
            20));
        m.exportJobs().exportGIF(std::nullopt, false);
        EXPECT_TRUE(mirvo::testing::waitUntil([&] { return fake->gifs().size() == 1; }, 20));
    }
    releaseAll();
    settle();
    EXPECT_TRUE(exported) << "the export waited behind the analyses";
}

// The "desktop" background is the picture the desktop shows when the render plans, else the
// default one.
TEST_F(ExportJobsTest, TheDesktopBackgroundIsTheDesktopsPicture) {
    const fs::path bundle = recording("Demo.mirvo");
    AppModel& m = start();
    m.selectSession(bundle);
    changeSettings([](AppSettings& s) { s.backgroundID = "desktop"; });
    desktopPicture = "/pictures/desk.png";
    m.exportJobs().render();
    finish();
    auto plan = writtenPlan(bundle);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->style.background, StyleSpec::Background::image("/pictures/desk.png"));

    desktopPicture.reset();
    m.exportJobs().render();
    finish();
    plan = writtenPlan(bundle);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->style.background, StyleSpec::Background::linearGradient("#2A2E3D", "#0C0E14"));
}

TEST_F(ExportJobsTest, ARenderToAChosenFileLeavesTheDefaultExportFileAlone) {
    const fs::path bundle = recording("Demo.mirvo");
    replaceFile(sessions / "Demo.mp4", "older");
    AppModel& m = start();
    m.selectSession(bundle);
    m.exportJobs().render(dir.path() / "chosen.mp4");
    finish();
    ASSERT_EQ(fake->exports().size(), 1u);
    EXPECT_EQ(fake->exports()[0].destination, dir.path() / "chosen.mp4");
    EXPECT_EQ(readFile(dir.path() / "chosen.mp4"), "movie");
    EXPECT_EQ(readFile(sessions / "Demo.mp4"), "older");
}

TEST_F(ExportJobsTest, ProgressIsFramesWrittenOverTheLargerOfTotalAndOne) {
    AppModel& m = start();
    m.selectSession(recording("Demo.mirvo"));
    const struct {
        std::int64_t written, total;
        double progress;
    } cases[] = {{50, 200, 0.25}, {0, 0, 0}, {200, 200, 1}};
    for (const auto& c : cases) {
        fake->reports = {{c.written, c.total}};
        phases.clear();
        m.exportJobs().render();
        finish();
        const std::vector<AppModel::Phase> expected = {AppModel::Phase::rendering(0),
                                                       AppModel::Phase::rendering(c.progress),
                                                       AppModel::Phase{}};
        EXPECT_EQ(phases, expected) << c.written << " of " << c.total;
    }
}

// A render reporting every frame in a burst reaches the window as a few updates, the last of them
// the whole done.
TEST_F(ExportJobsTest, AFrameByFrameBurstOfProgressReachesTheWindowAsAFewUpdates) {
    AppModel& m = start();
    m.selectSession(recording("Demo.mirvo"));
    fake->reports.clear();
    for (std::int64_t frame = 1; frame <= 2000; ++frame) fake->reports.emplace_back(frame, 2000);
    phases.clear();
    m.exportJobs().render();
    finish();
    ASSERT_GE(phases.size(), 3u);
    EXPECT_LT(phases.size(), 100u) << "one update per frame";
    EXPECT_EQ(phases[phases.size() - 2], AppModel::Phase::rendering(1));
    EXPECT_EQ(phases.back(), AppModel::Phase{});
}

TEST_F(ExportJobsTest, CancellingSaysExportCancelledAndKeepsTheStaleMarkAndTheAction) {
    AppModel& m = start();
    m.selectSession(recording("Demo.mirvo"));
    m.editSession().setTrimStart(1);
    int runs = 0;
    m.exportJobs().setOnRenderComplete([&runs] { ++runs; });
    fake->hold();
    m.exportJobs().render();
    m.exportJobs().cancelRender();
    finish();
    EXPECT_EQ(m.status().toast(), QStringLiteral("Export cancelled"));
    EXPECT_FALSE(m.status().errorMessage());
    EXPECT_EQ(m.status().phase().kind, Kind::idle);
    EXPECT_TRUE(m.status().renderStale());
    EXPECT_EQ(m.exportJobs().renderGeneration(), 0);
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(m.exportJobs().onRenderComplete());
    EXPECT_FALSE(fs::exists(sessions / "Demo.mp4"));
}

TEST_F(ExportJobsTest, AFailureSaysRenderFailedWithTheErrorsText) {
    struct Case {
        const char* label;
        std::function<void(const fs::path& bundle, FakeRender&)> arrange;
        std::string message;  // the start of errorMessage
        bool exported;        // whether the exporter was reached
    };
    const Case cases[] = {
        {"exporter fails", [](const fs::path&, FakeRender& r) { r.failure = "disk full"; },
         "Render failed: disk full", true},
        {"events missing", [](const fs::path& b, FakeRender&) { fs::remove(b / "events.jsonl"); },
         "Render failed: ", false},
        {"music unreadable",
         [](const fs::path& b, FakeRender&) { replaceFile(b / "music.m4a", "noise"); },
         "Render failed: not audio", false},
        {"plan not writable",
         [](const fs::path& b, FakeRender&) { fs::create_directory(b / "editplan.json"); },
         "Render failed: ", false},
    };
    for (const Case& c : cases) {
        const fs::path bundle = recording(std::string(c.label) + ".mirvo");
        AppModel& m = start();
        m.selectSession(bundle);
        m.editSession().setTrimStart(1);
        c.arrange(bundle, *fake);
        m.exportJobs().render();
        finish();
        ASSERT_TRUE(m.status().errorMessage()) << c.label;
        EXPECT_TRUE(m.status().errorMessage()->startsWith(QString::fromStdString(c.message)))
            << c.label << ": " << m.status().errorMessage()->toStdString();
        EXPECT_EQ(m.status().phase().kind, Kind::idle) << c.label;
        EXPECT_FALSE(m.status().toast()) << c.label;
        EXPECT_TRUE(m.status().renderStale()) << c.label;
        EXPECT_EQ(m.exportJobs().renderGeneration(), 0) << c.label;
        EXPECT_EQ(fake->exports().size(), c.exported ? 1u : 0u) << c.label;
        model.reset();
    }
}

TEST_F(ExportJobsTest, AnEndAfterAnotherRecordingWasSelectedLeavesThatRecordingsEdit) {
    const fs::path first = recording("First.mirvo");
    const fs::path second = recording("Second.mirvo");
    AppModel& m = start();
    m.selectSession(first);
    m.exportJobs().render();
    m.selectSession(second);
    m.editSession().setTrimStart(1);
    finish();
    EXPECT_TRUE(m.editSession().focusMoments().empty());
    EXPECT_TRUE(m.status().renderStale());
    // The application's own state follows the render all the same.
    EXPECT_EQ(m.status().phase().kind, Kind::idle);
    EXPECT_EQ(m.exportJobs().renderGeneration(), 1);
    EXPECT_EQ(m.status().toast(), QStringLiteral("Video exported"));
    EXPECT_TRUE(writtenPlan(first));
    EXPECT_FALSE(writtenPlan(second));
}

TEST_F(ExportJobsTest, TheSheetsGifComesFromTheMovieThisRenderWroteToTheChosenPlace) {
    const fs::path first = recording("First.mirvo");
    const fs::path second = recording("Second.mirvo");
    replaceFile(sessions / "Second.mp4", "another movie");
    AppModel& m = start();
    changeSettings([](AppSettings& s) { s.exportFormat = "gif"; });
    m.selectSession(first);
    m.exportJobs().setShowExport(true);
    m.exportJobs().setExportDestination(dir.path() / "picked.mp4");
    m.exportJobs().exportFromSheet();
    EXPECT_FALSE(m.exportJobs().showExport());
    EXPECT_FALSE(m.exportJobs().exportDestination());
    // Selecting another recording with an export of its own must not change the GIF's source.
    m.selectSession(second);
    finish();

    ASSERT_EQ(fake->exports().size(), 1u);
    EXPECT_EQ(fake->exports()[0].destination, sessions / "First.mp4");
    ASSERT_EQ(fake->gifs().size(), 1u);
    const auto gif = fake->gifs()[0];
    EXPECT_EQ(gif.video, sessions / "First.mp4");
    EXPECT_EQ(gif.gif, dir.path() / "picked.gif");
    EXPECT_EQ(gif.fps, 12);
    EXPECT_EQ(gif.maxWidth, 960);
    EXPECT_EQ(m.status().toast(), QStringLiteral("GIF exported"));
    EXPECT_EQ(m.status().phase().kind, Kind::idle);
    EXPECT_EQ(share->shown, std::vector<fs::path>{dir.path() / "picked.gif"});
    EXPECT_FALSE(m.exportJobs().onRenderComplete());
}

TEST_F(ExportJobsTest, AFailedGifSaysSoAndRevealsNothing) {
    const fs::path bundle = recording("Demo.mirvo");
    replaceFile(sessions / "Demo.mp4", "movie");
    AppModel& m = start();
    m.selectSession(bundle);
    fake->gifFailure = "no frames to export";
    m.exportJobs().exportGIF(std::nullopt, true);
    EXPECT_EQ(m.status().phase().kind, Kind::exportingGIF);
    finish();
    EXPECT_EQ(m.status().errorMessage(), QStringLiteral("GIF export failed: no frames to export"));
    EXPECT_EQ(m.status().phase().kind, Kind::idle);
    EXPECT_TRUE(share->shown.empty());
    ASSERT_EQ(fake->gifs().size(), 1u);
    EXPECT_EQ(fake->gifs()[0].gif, sessions / "Demo.gif");
}

TEST_F(ExportJobsTest, GifRevealAndCopyWorkOnTheDefaultExportFileOnly) {
    const fs::path bundle = recording("Demo.mirvo");
    replaceFile(dir.path() / "elsewhere.mp4", "movie");
    AppModel& m = start();
    m.selectSession(bundle);
    phases.clear();
    m.exportJobs().exportGIF(dir.path() / "out.gif", true);
    m.exportJobs().revealRender();
    m.exportJobs().copyRenderToClipboard();
    finish();
    EXPECT_TRUE(phases.empty());
    EXPECT_TRUE(fake->gifs().empty());
    EXPECT_FALSE(m.status().toast());
    EXPECT_TRUE(share->shown.empty());
    EXPECT_TRUE(share->copied.empty());

    replaceFile(sessions / "Demo.mp4", "movie");
    m.exportJobs().revealRender();
    m.exportJobs().copyRenderToClipboard();
    EXPECT_EQ(share->shown, std::vector<fs::path>{sessions / "Demo.mp4"});
    EXPECT_EQ(share->copied, std::vector<fs::path>{sessions / "Demo.mp4"});
    EXPECT_EQ(m.status().toast(), QStringLiteral("Video copied to clipboard"));
}

TEST_F(ExportJobsTest, ExportIsRefusedUnlessIdle) {
    const fs::path bundle = recording("Demo.mirvo");
    replaceFile(sessions / "Demo.mp4", "movie");
    AppModel& m = start();
    m.selectSession(bundle);

    // During a take: its end must find the phase it set.
    m.status().setPhase(AppModel::Phase{Kind::recording});
    m.exportJobs().setShowExport(true);
    m.exportJobs().render();
    m.exportJobs().exportFromSheet();
    m.exportJobs().exportGIF(std::nullopt, false);
    finish();
    EXPECT_EQ(m.status().phase().kind, Kind::recording);
    EXPECT_TRUE(m.exportJobs().showExport());
    EXPECT_TRUE(fake->exports().empty());
    EXPECT_TRUE(fake->gifs().empty());
    EXPECT_FALSE(writtenPlan(bundle));

    // During a render: a second one would write the same files.
    m.status().setPhase(AppModel::Phase{});
    fake->hold();
    m.exportJobs().render();
    m.exportJobs().render(dir.path() / "second.mp4");
    m.exportJobs().exportFromSheet();
    EXPECT_TRUE(m.exportJobs().showExport());
    EXPECT_FALSE(m.exportJobs().onRenderComplete());
    fake->release();
    finish();
    ASSERT_EQ(fake->exports().size(), 1u);
    EXPECT_EQ(fake->exports()[0].destination, sessions / "Demo.mp4");
}

TEST_F(ExportJobsTest, TheExportedMusicPlaysAtTheGainSettingOverTheChosenSection) {
    const fs::path bundle = recording("Demo.mirvo");
    replaceFile(bundle / "music.m4a", "music");
    AppModel& m = start();
    m.selectSession(bundle);
    changeSettings([](AppSettings& s) { s.musicGainDb = -7; });
    m.editSession().setMusicStart(3);
    m.editSession().setMusicEnd(20);
    m.exportJobs().render();
    finish();
    const auto plan = writtenPlan(bundle);
    ASSERT_TRUE(plan && plan->music);
    EXPECT_EQ(plan->music->gainDb, -7);
    EXPECT_EQ(plan->music->file, (bundle / "music.m4a").string());
    // From the beat at 3 s (a beat every 0.6 s) to 20 s.
    EXPECT_NEAR(plan->music->sourceOffset, 3, 1e-9);
    ASSERT_TRUE(plan->music->playDuration);
    EXPECT_NEAR(*plan->music->playDuration, 17, 1e-9);
}

TEST_F(ExportJobsTest, ANarrationWithoutAKnownTranscriptIsTranscribedByTheRender) {
    const fs::path bundle = recording("Demo.mirvo");
    replaceFile(bundle / "narration.wav", "RIFF");
    AppModel& m = start();
    // The only recording, selected at start-up.
    ASSERT_EQ(m.recordings().selected(), bundle);
    // Before the selection's transcription is in.
    m.exportJobs().render();
    finish();
    EXPECT_EQ(calls.transcriptions.load(), 2);
    const auto plan = writtenPlan(bundle);
    ASSERT_TRUE(plan && plan->narration);
    EXPECT_EQ(plan->narration->file, (bundle / "narration.wav").string());
}

TEST_F(ExportJobsTest, TheSheetsRevealRunsOnceAfterTheNextSuccess) {
    const fs::path bundle = recording("Demo.mirvo");
    AppModel& m = start();
    m.selectSession(bundle);

    changeSettings([](AppSettings& s) { s.revealAfterExport = false; });
    m.exportJobs().exportFromSheet();
    EXPECT_FALSE(m.exportJobs().onRenderComplete());
    finish();
    EXPECT_TRUE(share->shown.empty());

    changeSettings([](AppSettings& s) { s.revealAfterExport = true; });
    m.exportJobs().setExportDestination(dir.path() / "picked.mp4");
    m.exportJobs().exportFromSheet();
    finish();
    EXPECT_EQ(fake->exports().back().destination, dir.path() / "picked.mp4");
    EXPECT_FALSE(m.exportJobs().onRenderComplete());
    m.exportJobs().render();
    finish();
    EXPECT_EQ(share->shown, std::vector<fs::path>{dir.path() / "picked.mp4"});
}

// The sheet's export on its three choices: where the movie and the GIF go, which file the reveal
// shows, and whether the file the last-export actions hand on is current again. The sheet may
// forget its choice as it closes; the export keeps it all the same.
TEST_F(ExportJobsTest, TheSheetsExportWritesTheChosenFileAndRevealsWhatItWrote) {
    const fs::path picked = dir.path() / "picked.mp4";
    struct Case {
        const char* label;
        std::string format;
        std::optional<fs::path> destination;
        bool reveal;
        const char* movie;  // relative to the sessions folder, or "picked" for the chosen file
        std::optional<fs::path> gif;
        bool shown;  // the reveal shows the GIF when there is one, else the movie
        bool staleAfter;
    };
    const Case cases[] = {
        {"mp4 beside", "mp4", std::nullopt, true, "mp4 beside.mp4", std::nullopt, true, false},
        {"mp4 chosen", "mp4", picked, true, "picked", std::nullopt, true, true},
        {"mp4 chosen quiet", "mp4", picked, false, "picked", std::nullopt, false, true},
        {"gif beside", "gif", std::nullopt, true, "gif beside.mp4", sessions / "gif beside.gif",
         true, false},
        {"gif chosen", "gif", picked, true, "gif chosen.mp4", dir.path() / "picked.gif", true,
         false},
        {"gif chosen bare", "gif", dir.path() / "bare", false, "gif chosen bare.mp4",
         dir.path() / "bare.gif", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path bundle = recording(std::string(c.label) + ".mirvo");
        AppModel& m = start();
        m.selectSession(bundle);
        changeSettings([&c](AppSettings& s) {
            s.exportFormat = c.format;
            s.revealAfterExport = c.reveal;
        });
        m.editSession().setTrimEnd(9);  // an edit the export has not seen yet
        ASSERT_TRUE(m.status().renderStale());
        QObject::connect(&m.exportJobs(), &ExportJobs::showExportChanged, [&m] {
            if (!m.exportJobs().showExport()) m.exportJobs().setExportDestination(std::nullopt);
        });
        m.exportJobs().setShowExport(true);
        m.exportJobs().setExportDestination(c.destination);
        m.exportJobs().exportFromSheet();
        finish();

        const fs::path movie = std::string(c.movie) == "picked" ? picked : sessions / c.movie;
        ASSERT_EQ(fake->exports().size(), 1u);
        EXPECT_EQ(fake->exports()[0].destination, movie);
        EXPECT_TRUE(fs::exists(movie));
        if (c.gif) {
            ASSERT_EQ(fake->gifs().size(), 1u);
            EXPECT_EQ(fake->gifs()[0].video, movie);
            EXPECT_EQ(fake->gifs()[0].gif, *c.gif);
        } else {
            EXPECT_TRUE(fake->gifs().empty());
        }
        const std::vector<fs::path> shown =
            c.shown ? std::vector<fs::path>{c.gif.value_or(movie)} : std::vector<fs::path>{};
        EXPECT_EQ(share->shown, shown);
        EXPECT_EQ(m.status().renderStale(), c.staleAfter);
        EXPECT_FALSE(m.exportJobs().exportDestination());
        model.reset();
    }
}

// Right after an export of the edit as it stands the file is current; only a change that
// reaches the movie makes it stale again. The sheet's own switches, what only the next take reads,
// and a setting written again unchanged do not.
TEST_F(ExportJobsTest, OnlyAChangeThatReachesTheMovieMarksTheExportStale) {
    using Resolution = AppSettings::Resolution;
    const struct {
        const char* label;
        std::function<void(AppSettings&)> settings;  // none: no settings write
        bool trim;
        bool stale;
    } cases[] = {
        {"nothing", nullptr, false, false},
        {"the same settings again", [](AppSettings&) {}, false, false},
        {"format", [](AppSettings& s) { s.exportFormat = "gif"; }, false, false},
        {"reveal switch", [](AppSettings& s) { s.revealAfterExport = false; }, false, false},
        {"next take's sources",
         [](AppSettings& s) {
             s.recordNarration = true;
             s.countdownSeconds = 5;
             s.microphoneID = "usb-mic";
         },
         false, false},
        {"resolution", [](AppSettings& s) { s.resolution = Resolution::p1440; }, false, true},
        {"padding", [](AppSettings& s) { s.padding = 0.1; }, false, true},
        {"trim", nullptr, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path bundle = recording(std::string(c.label) + ".mirvo");
        AppModel& m = start();
        // The settings file outlives each model: every case starts from the defaults.
        changeSettings([](AppSettings& s) { s = AppSettings{}; });
        m.selectSession(bundle);
        m.editSession().setTrimEnd(9);  // an edit before the export: stale until it is exported
        ASSERT_TRUE(m.status().renderStale());
        m.exportJobs().exportFromSheet();
        finish();
        ASSERT_EQ(m.status().toast(), QStringLiteral("Video exported"));
        EXPECT_FALSE(m.status().renderStale());
        if (c.settings) changeSettings(c.settings);
        if (c.trim) m.editSession().setTrimStart(1);
        EXPECT_EQ(m.status().renderStale(), c.stale);
        model.reset();
    }
}

// The sheet's GIF of an edit already exported is made from that movie, which stays the very
// file it was; after a change the movie is rendered again first. Either way the toast names the
// GIF.
TEST_F(ExportJobsTest, TheSheetsGifRendersOnlyWhenTheMovieIsStale) {
    const struct {
        const char* label;
        bool change;
        std::size_t renders;
    } cases[] = {{"up to date", false, 1}, {"changed since", true, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path bundle = recording(std::string(c.label) + ".mirvo");
        AppModel& m = start();
        m.selectSession(bundle);
        changeSettings([](AppSettings& s) {
            s = AppSettings{};
            s.revealAfterExport = false;
        });
        m.exportJobs().exportFromSheet();
        finish();
        const fs::path movie = sessions / (std::string(c.label) + ".mp4");
        ASSERT_TRUE(fs::exists(movie));
        if (c.change) m.editSession().setTrimStart(1);
        changeSettings([](AppSettings& s) { s.exportFormat = "gif"; });
        m.exportJobs().exportFromSheet();
        finish();
        EXPECT_EQ(fake->exports().size(), c.renders);
        ASSERT_EQ(fake->gifs().size(), 1u);
        EXPECT_EQ(fake->gifs()[0].video, movie);
        const fs::path gif = sessions / (std::string(c.label) + ".gif");
        EXPECT_EQ(fake->gifs()[0].gif, gif);
        EXPECT_EQ(m.status().toast(), QStringLiteral("GIF exported"));
        EXPECT_EQ(m.status().toastFile(), gif);
        EXPECT_FALSE(m.exportJobs().onRenderComplete());
        EXPECT_FALSE(m.status().renderStale());
        model.reset();
    }
}

// Whether the sheet's reveal switch is on or off, the toast after an export names the file just
// written, and its Show in Folder shows that file; a toast of anything else names none.
TEST_F(ExportJobsTest, TheToastAfterAnExportNamesTheFileAndShowsItInItsFolder) {
    const fs::path picked = dir.path() / "picked.mp4";
    const struct {
        const char* label;
        bool reveal;
        std::optional<fs::path> destination;
        const char* written;  // in the sessions folder, or "picked"
    } cases[] = {
        {"beside, quiet", false, std::nullopt, "beside, quiet.mp4"},
        {"beside, revealed", true, std::nullopt, "beside, revealed.mp4"},
        {"chosen, quiet", false, picked, "picked"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path bundle = recording(std::string(c.label) + ".mirvo");
        AppModel& m = start();
        m.selectSession(bundle);
        changeSettings([&](AppSettings& s) { s.revealAfterExport = c.reveal; });
        m.exportJobs().setExportDestination(c.destination);
        EXPECT_EQ(m.exportJobs().sheetExportFile(), c.destination.value_or(sessions / c.written));
        m.exportJobs().exportFromSheet();
        finish();
        const fs::path written = std::string(c.written) == "picked" ? picked : sessions / c.written;
        EXPECT_EQ(m.status().toast(), QStringLiteral("Video exported"));
        EXPECT_EQ(m.status().toastFile(), written);
        const std::size_t revealed = share->shown.size();
        EXPECT_EQ(revealed, c.reveal ? 1u : 0u);
        m.exportJobs().showToastFileInFolder();
        ASSERT_EQ(share->shown.size(), revealed + 1);
        EXPECT_EQ(share->shown.back(), written);

        m.status().setToast(QStringLiteral("Export cancelled"));
        EXPECT_FALSE(m.status().toastFile());
        m.exportJobs().showToastFileInFolder();
        EXPECT_EQ(share->shown.size(), revealed + 1);
        model.reset();
    }
}

// What the sheet says it will write is what its export writes: a GIF under any typed name gets
// the extension "gif".
TEST_F(ExportJobsTest, TheSheetsFileIsTheOneItsExportWrites) {
    const fs::path bundle = recording("Demo.mirvo");
    AppModel& m = start();
    const struct {
        const char* format;
        std::optional<fs::path> destination;
        fs::path file;
    } cases[] = {
        {"mp4", std::nullopt, sessions / "Demo.mp4"},
        {"gif", std::nullopt, sessions / "Demo.gif"},
        {"mp4", dir.path() / "x.mp4", dir.path() / "x.mp4"},
        {"gif", dir.path() / "x.mp4", dir.path() / "x.gif"},
        {"gif", dir.path() / "x", dir.path() / "x.gif"},
    };
    m.selectSession(std::nullopt);
    EXPECT_FALSE(m.exportJobs().sheetExportFile());
    m.selectSession(bundle);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + c.destination.value_or("beside").string());
        changeSettings([&](AppSettings& s) { s.exportFormat = c.format; });
        m.exportJobs().setExportDestination(c.destination);
        EXPECT_EQ(m.exportJobs().sheetExportFile(), c.file);
    }
}

// A sheet's choice kept by a failed export is the recording's it was made for: a later render of
// another recording neither reveals nor makes a GIF for it, and drops it.
TEST_F(ExportJobsTest, ALeftOverActionNeverRunsForAnotherRecordingsRender) {
    const fs::path first = recording("Demo.mirvo");
    const fs::path second = recording("Other.mirvo");
    AppModel& m = start();
    m.selectSession(first);
    changeSettings([](AppSettings& s) { s.revealAfterExport = true; });
    fake->failure = "disk full";
    m.exportJobs().exportFromSheet();
    finish();
    ASSERT_TRUE(m.status().errorMessage());
    EXPECT_TRUE(m.exportJobs().onRenderComplete());

    fake->failure.reset();
    m.selectSession(second);
    m.exportJobs().render();
    finish();
    EXPECT_EQ(m.status().toast(), QStringLiteral("Video exported"));
    EXPECT_TRUE(share->shown.empty());
    EXPECT_FALSE(m.exportJobs().onRenderComplete());
}

// The recording an export or a GIF works on stays out of the Trash until its job has ended, without
// a question asked, whichever recording is selected meanwhile; the others may go. While a job runs
// for a recording not known, none goes.
TEST_F(ExportJobsTest, TheRecordingAtWorkCannotGoToTheTrash) {
    const fs::path busy = recording("Busy.mirvo");
    const fs::path other = recording("Other.mirvo");
    const fs::path last = recording("Last.mirvo");
    AppModel& m = start();
    const auto item = [&](const fs::path& bundle) {
        const auto found = SessionLibrary::find(m.recordings().items(), bundle);
        EXPECT_TRUE(found) << bundle;
        return found.value_or(SessionItem{});
    };
    const auto trashable = [&] {
        std::string flags;
        for (const fs::path& bundle : {busy, other})
            flags += m.canMoveToTrash(item(bundle)) ? '1' : '0';
        return flags;
    };
    EXPECT_EQ(trashable(), "11");

    m.selectSession(busy);
    fake->hold();
    m.exportJobs().render();
    ASSERT_EQ(m.status().phase().kind, Kind::rendering);
    m.selectSession(other);
    EXPECT_EQ(trashable(), "01") << "rendering";
    m.deleteSession(item(busy));
    EXPECT_EQ(alertsAsked, 0);
    EXPECT_TRUE(trash->asked.empty());
    fake->release();
    finish();
    EXPECT_EQ(trashable(), "11") << "rendered";

    m.selectSession(busy);
    m.exportJobs().exportGIF(std::nullopt, false);
    ASSERT_EQ(m.status().phase().kind, Kind::exportingGIF);
    m.selectSession(other);
    EXPECT_EQ(trashable(), "01") << "making a GIF";
    m.deleteSession(item(busy));
    m.deleteSession(item(last));
    EXPECT_EQ(alertsAsked, 1);
    EXPECT_EQ(trash->asked, std::vector<std::string>{"Last.mirvo"});
    finish();
    EXPECT_EQ(trashable(), "11") << "GIF made";

    m.status().setPhase(AppModel::Phase::rendering(0.5));
    EXPECT_EQ(trashable(), "00") << "a render of a recording not known";
}

// The computer's own exporters on a one-second recording: the sheet's GIF export writes the
// movie, and the GIF from it, both read back by the platform's decoder.
TEST_F(ExportJobsTest, TheComputersExportersWriteAMovieAndAGifThatDecode) {
    const fs::path bundle = sessions / "Tiny.mirvo";
    mirvo::testing::writeSyntheticBundle(bundle, mirvo::testing::tinyBundleSpec());
    AppModel& m = start(nullptr);
    changeSettings([](AppSettings& s) {
        s.exportFormat = "gif";
        s.fps = 30;
    });
    m.selectSession(bundle);
    m.exportJobs().exportFromSheet();
    finish();
    ASSERT_FALSE(m.status().errorMessage()) << m.status().errorMessage()->toStdString();
    EXPECT_EQ(m.status().toast(), QStringLiteral("GIF exported"));

    const auto count = [](const fs::path& file, QSize& size) {
        platform::VideoDecoder decoder(file);
        size = decoder.size();
        int frames = 0;
        while (decoder.next()) ++frames;
        return frames;
    };
    QSize movieSize, gifSize;
    // One second at 30 frames a second, and 12 of them in the GIF.
    EXPECT_EQ(count(sessions / "Tiny.mp4", movieSize), 30);
    EXPECT_EQ(movieSize, QSize(1920, 1080));
    EXPECT_EQ(count(sessions / "Tiny.gif", gifSize), 12);
    EXPECT_EQ(gifSize, QSize(960, 540));
    EXPECT_TRUE(writtenPlan(bundle));
}

// The computer's own exporters: a GIF asked of an edit just exported leaves the user's movie
// the very file it was, byte for byte.
TEST_F(ExportJobsTest, TheSheetsGifLeavesAnUpToDateMovieUntouched) {
    const fs::path bundle = sessions / "Tiny.mirvo";
    mirvo::testing::writeSyntheticBundle(bundle, mirvo::testing::tinyBundleSpec());
    AppModel& m = start(nullptr);
    changeSettings([](AppSettings& s) {
        s.fps = 30;
        s.revealAfterExport = false;
    });
    m.selectSession(bundle);
    m.exportJobs().exportFromSheet();
    finish();
    ASSERT_FALSE(m.status().errorMessage()) << m.status().errorMessage()->toStdString();
    const fs::path movie = sessions / "Tiny.mp4";
    const std::string bytes = readFile(movie);
    // A second name for the file: a movie written anew is another file under the same name.
    fs::create_hard_link(movie, dir.path() / "kept.mp4");

    changeSettings([](AppSettings& s) { s.exportFormat = "gif"; });
    m.exportJobs().exportFromSheet();
    finish();
    ASSERT_FALSE(m.status().errorMessage()) << m.status().errorMessage()->toStdString();
    EXPECT_EQ(m.status().toast(), QStringLiteral("GIF exported"));
    EXPECT_TRUE(fs::exists(sessions / "Tiny.gif"));
    EXPECT_TRUE(fs::equivalent(movie, dir.path() / "kept.mp4"));
    EXPECT_EQ(readFile(movie), bytes);
}

// What an export killed midway left beside its destination goes when the next export or GIF
// starts; a user's file of a like name stays, and the jobs leave no journal of their own behind.
TEST_F(ExportJobsTest, ExportsClearWhatAKilledExportLeft) {
    const fs::path bundle = sessions / "Tiny.mirvo";
    mirvo::testing::writeSyntheticBundle(bundle, mirvo::testing::tinyBundleSpec());
    AppModel& m = start(nullptr);
    changeSettings([](AppSettings& s) { s.fps = 30; });
    const fs::path journals = dir.path() / "data" / "Mirvo" / "exports-in-progress";
    const auto namesIn = [](const fs::path& folder) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };

    replaceFile(sessions / "Tiny.partial.mp4", "a user's partial");
    const std::vector<fs::path> left = mirvo::testing::leaveScratchFilesOfAKilledJob(
        journals, {sessions / "Tiny.partial.mp4", sessions / "Tiny.video.mp4",
                   sessions / "Tiny.soundtrack.m4a"});
    ASSERT_EQ(left.front(), sessions / "Tiny.partial-2.mp4");
    m.selectSession(bundle);
    m.exportJobs().render();
    finish();
    ASSERT_FALSE(m.status().errorMessage()) << m.status().errorMessage()->toStdString();
    EXPECT_EQ(namesIn(sessions),
              (std::vector<std::string>{"Tiny.mirvo", "Tiny.mp4", "Tiny.partial.mp4"}));
    EXPECT_EQ(readFile(sessions / "Tiny.partial.mp4"), "a user's partial");
    EXPECT_TRUE(namesIn(journals).empty());

    const std::vector<fs::path> leftByGif =
        mirvo::testing::leaveScratchFilesOfAKilledJob(journals, {sessions / "Tiny.partial.gif"});
    m.exportJobs().exportGIF(std::nullopt, false);
    finish();
    EXPECT_EQ(m.status().toast(), QStringLiteral("GIF exported"));
    EXPECT_EQ(namesIn(sessions),
              (std::vector<std::string>{"Tiny.gif", "Tiny.mirvo", "Tiny.mp4", "Tiny.partial.mp4"}));
    EXPECT_TRUE(namesIn(journals).empty());
}

}  // namespace
}  // namespace mirvo::app
