#include <gtest/gtest.h>
#include <QLocale>
#include <QRectF>
#include <QStorageInfo>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <future>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/model/AppModel.h"
#include "app/model/library/SessionLibrary.h"
#include "app/model/recording/X11CaptureService.h"
#include "app/model/recording/tests/CutOffTakes.h"
#include "app/model/settings/ModelHotkeyActions.h"
#include "app/model/system/WorkPool.h"
#include "app/model/tests/ModelFixture.h"
#include "core/Error.h"
#include "core/FileIO.h"
#include "core/Json.h"
#include "core/TrackLog.h"
#include "platform/FloatWavWriter.h"
#include "platform/tests/TestDesktop.h"

namespace mirvo::app {
namespace {

namespace fs = std::filesystem;
using capture::CaptureTarget;

// What the fakes were asked, and how they answer. The takes run on pool threads.
struct Desk {
    std::mutex mutex;
    std::vector<std::string> calls;  // panels and takes, in order
    void log(std::string call) {
        const std::lock_guard lock(mutex);
        calls.push_back(std::move(call));
    }
    int count(const std::string& call) {
        const std::lock_guard lock(mutex);
        return static_cast<int>(std::count(calls.begin(), calls.end(), call));
    }
    std::ptrdiff_t indexOf(const std::string& call) {
        const std::lock_guard lock(mutex);
        return std::find(calls.begin(), calls.end(), call) - calls.begin();
    }

    // Panels.
    std::vector<int> countdownShown;
    std::function<void()> onCancel, onStop;
    std::function<void(std::optional<QRectF>)> pickDone;
    bool tray = false;
    // Capture.
    std::vector<QRect> screens{{0, 0, 1920, 1080}};
    std::atomic<std::int64_t> freeBytes = 10'000'000'000;
    int freeReads = 0;
    std::vector<fs::path> bundles;
    std::vector<TakeSettings> settings;
    int measurements = 0;                    // of the master's encoders, begun
    std::vector<std::size_t> measuredAfter;  // how many calls each measurement came after
    std::exception_ptr startError, stopError;
    std::function<void(const fs::path&)> stopLeaves;  // what a failing stop leaves in the bundle
    std::int64_t frames = 100, dropped = 0;
    capture::FrameGaps gaps;
    std::vector<std::string> sideFiles;                      // written by a stop beside meta.json
    std::optional<TrackLog> trackLog;                        // written by a stop as tracks.json
    std::vector<std::pair<QString, QString>> trackWarnings;  // shown on the panels
    std::vector<std::string> focusRuns;
    bool recordHotkey = true;           // whether the record hot key was grabbed
    std::vector<std::string> stopKeys;  // what the panels were told to name, in order
    // While shut, start() waits in the pool.
    std::condition_variable gateChanged;
    bool gateOpen = true, inStart = false;
    void setGate(bool open) {
        {
            const std::lock_guard lock(mutex);
            gateOpen = open;
        }
        gateChanged.notify_all();
    }
};

struct FakePanels final : RecordingPanels {
    explicit FakePanels(Desk& desk) : desk(desk) {}
    void hideApplication() override { desk.log("hide"); }
    void showApplication() override { desk.log("show"); }
    void showCountdownPanel(const QRect& frame, int remaining, int total,
                            std::function<void()> onCancel) override {
        desk.log("countdown " + std::to_string(remaining) + "/" + std::to_string(total) + " at " +
                 std::to_string(frame.x()) + "," + std::to_string(frame.y()));
        desk.onCancel = std::move(onCancel);
    }
    void updateCountdownPanel(int remaining, int) override {
        desk.countdownShown.push_back(remaining);
    }
    void closeCountdownPanel() override { desk.log("closeCountdown"); }
    std::uint32_t showStopPanel(const QRect& frame, const QDateTime&,
                                std::function<void()> onStop) override {
        desk.log("stopPanel at " + std::to_string(frame.x()) + "," + std::to_string(frame.y()));
        desk.onStop = std::move(onStop);
        return 42;
    }
    void closeStopPanel() override { desk.log("closeStop"); }
    void setStopKeys(const QString& keys) override { desk.stopKeys.push_back(keys.toStdString()); }
    void showTrackWarning(const QString& title, const QString& text) override {
        desk.trackWarnings.emplace_back(title, text);
    }
    void pickArea(std::function<void(std::optional<QRectF>)> done) override {
        desk.log("pick");
        desk.pickDone = std::move(done);
    }
    bool trayAvailable() const override { return desk.tray; }
    Desk& desk;
};

// Makes its folder when it starts and writes meta.json when it stops, as capture does.
struct FakeTake final : Take {
    FakeTake(Desk& desk, fs::path bundle) : desk(desk), bundle(std::move(bundle)) {}
    void start() override {
        desk.log("start");
        std::unique_lock lock(desk.mutex);
        desk.inStart = true;
        desk.gateChanged.notify_all();
        desk.gateChanged.wait(lock, [&] { return desk.gateOpen; });
        desk.inStart = false;
        fs::create_directories(bundle);
        if (desk.startError) std::rethrow_exception(desk.startError);
    }
    void stop() override {
        desk.log("stop");
        if (desk.stopError) {
            if (desk.stopLeaves) desk.stopLeaves(bundle);
            std::rethrow_exception(desk.stopError);
        }
        for (const std::string& file : desk.sideFiles) replaceFile(bundle / file, "x");
        if (desk.trackLog) replaceFile(bundle / "tracks.json", json::encode(*desk.trackLog));
        replaceFile(bundle / "meta.json", SessionBundle::encodeMeta(testing::meta("Take")));
    }
    std::int64_t frameCount() const override { return desk.frames; }
    std::int64_t droppedFrameCount() const override { return desk.dropped; }
    capture::FrameGaps frameGaps() const override { return desk.gaps; }
    Desk& desk;
    fs::path bundle;
};

struct FakeCapture final : CaptureService {
    explicit FakeCapture(Desk& desk) : desk(desk) {}
    std::unique_ptr<Take> makeTake(const fs::path& bundle, TakeSettings settings) override {
        desk.bundles.push_back(bundle);
        desk.settings.push_back(std::move(settings));
        return std::make_unique<FakeTake>(desk, bundle);
    }
    std::int64_t freeBytes(const fs::path&) override {
        ++desk.freeReads;
        return desk.freeBytes;
    }
    std::vector<QRect> screens() override { return desk.screens; }
    std::optional<QRect> screenFor(const CaptureTarget&) override { return desk.screens.front(); }
    // A measurement told apart by its number, ready at once.
    capture::MasterMeasuredAhead measureMasterAhead(const CaptureTarget&) override {
        desk.measuredAfter.push_back(desk.calls.size());
        std::promise<capture::MasterMeasurement> measured;
        measured.set_value({++desk.measurements, 1, 60, {}, 0, 0});
        return measured.get_future().share();
    }
    Desk& desk;
};

struct FakeHotkeys final : HotkeyService {
    explicit FakeHotkeys(Desk& desk) : desk(desk) {}
    void registerHotkeys(const AppSettings&) override {}
    bool recordingHotkeyRegistered() const override { return desk.recordHotkey; }
    bool panelHotkeyRegistered() const override { return true; }
    Desk& desk;
};

struct FakeFocus final : FocusShortcuts {
    explicit FakeFocus(Desk& desk) : desk(desk) {}
    void run(const std::string& name) override { desk.focusRuns.push_back(name); }
    std::set<std::string> installed() const override { return {}; }
    std::filesystem::path folder() const override { return {}; }
    void installDefaults(const std::string&, const std::string&) override {}
    Desk& desk;
};

class AppModelRecordingTest : public testing::ModelFixture {
  protected:
    // The model quits (stopping a take) into the fakes, which go before the base's members.
    ~AppModelRecordingTest() override {
        model.reset();
        workPool()->waitForDone();
    }

    AppModel& startModel(int countdown = 3) {
        auto probe = std::make_unique<platform::FakePermissionProbe>();
        probe->input = inputGranted;
        model = std::make_unique<AppModel>(
            AppServices{.clock = clock,
                        .fileWriter = writer,
                        .userDefaults = std::make_unique<UserDefaults>(
                            QString::fromStdString((dir.path() / "Mirvo.conf").string())),
                        .preview = std::make_unique<testing::CountingFeed>(calls),
                        .hotkeys = std::make_unique<FakeHotkeys>(desk),
                        .updates = nullptr,
                        .permissionProbe = std::move(probe),
                        .analysisEngines = std::make_unique<testing::CountingEngines>(calls),
                        .panels = std::make_unique<FakePanels>(desk),
                        .capture = std::make_unique<FakeCapture>(desk),
                        .focusShortcuts = std::make_unique<FakeFocus>(desk)},
            sessions());
        change([countdown](AppSettings& s) { s.countdownSeconds = countdown; });
        return *model;
    }
    void change(const std::function<void(AppSettings&)>& edit) {
        AppSettings s = model->settingsStore().settings();
        edit(s);
        model->settingsStore().setSettings(s);
    }
    fs::path sessions() const { return dir.path() / "sessions"; }
    // A start, then a stop, each hands its result back through the event loop.
    void finishTasks() {
        for (int i = 0; i < 3; ++i) settle();
    }
    // A take of `target` with no countdown, under way.
    void record(const CaptureTarget& target = CaptureTarget::display()) {
        model->takes().startRecording(target);
        finishTasks();
        ASSERT_EQ(model->status().phase().kind, AppModel::Phase::Kind::recording);
    }
    void stop(std::exception_ptr reason = nullptr) {
        model->takes().stopRecording(std::move(reason));
        finishTasks();
        ASSERT_EQ(model->status().phase().kind, AppModel::Phase::Kind::idle);
    }

    bool inputGranted = true;
    Desk desk;
};

using Kind = AppModel::Phase::Kind;

TEST_F(AppModelRecordingTest, CountdownShowsThreeTwoOneAndRecordsOneSecondAfterOne) {
    AppModel& m = startModel(3);
    m.takes().startRecording(CaptureTarget::display());
    EXPECT_EQ(m.status().phase().kind, Kind::countingDown);
    EXPECT_EQ(desk.calls, (std::vector<std::string>{"hide", "countdown 3/3 at 850,415"}));
    clock.advance(1);
    clock.advance(1);
    EXPECT_EQ(desk.countdownShown, (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(m.takes().countdownRemaining(), 1);
    clock.advance(0.5);
    EXPECT_EQ(m.status().phase().kind, Kind::countingDown);
    EXPECT_TRUE(desk.bundles.empty());
    clock.advance(0.5);
    EXPECT_EQ(m.status().phase().kind, Kind::recording);
    ASSERT_EQ(desk.bundles.size(), 1u);
    ASSERT_TRUE(m.takes().recordingStarted());
    finishTasks();
    // The countdown panel and our windows are gone before the first picture; one display
    // recorded whole, stopped by the hot key, gets no stop panel.
    EXPECT_LT(desk.indexOf("closeCountdown"), desk.indexOf("start"));
    EXPECT_EQ(desk.count("hide"), 2);
    EXPECT_EQ(desk.count("start"), 1);
    EXPECT_EQ(desk.count("stopPanel at 830,944"), 0);

    stop();
    EXPECT_FALSE(m.takes().recordingStarted());
    ASSERT_EQ(m.recordings().items().size(), 1u);
    EXPECT_EQ(m.recordings().selected(), desk.bundles[0]);
    EXPECT_FALSE(m.status().errorMessage());
    EXPECT_EQ(desk.calls.back(), "show");
}

TEST_F(AppModelRecordingTest, TheMastersEncodersAreMeasuredWhileTheCountdownShows) {
    AppModel& m = startModel(3);
    // Begun as the countdown shows, and handed to the take it leads to.
    m.takes().startRecording(CaptureTarget::display());
    EXPECT_EQ(desk.calls, (std::vector<std::string>{"hide", "countdown 3/3 at 850,415"}));
    EXPECT_EQ(desk.measuredAfter, (std::vector<std::size_t>{desk.calls.size()}));
    clock.advance(3);
    finishTasks();
    ASSERT_EQ(desk.settings.size(), 1u);
    ASSERT_TRUE(desk.settings[0].masterMeasuredAhead.valid());
    EXPECT_EQ(desk.settings[0].masterMeasuredAhead.get().width, 1);
    EXPECT_LE(desk.measuredAfter[0], static_cast<std::size_t>(desk.indexOf("start")));
    stop();

    // A cancelled countdown's measurement goes with it: a take without a countdown measures at
    // its start.
    m.takes().startRecording(CaptureTarget::display());
    m.takes().cancelCountdown();
    change([](AppSettings& s) { s.countdownSeconds = 0; });
    m.takes().startRecording(CaptureTarget::display());
    finishTasks();
    ASSERT_EQ(desk.settings.size(), 2u);
    EXPECT_FALSE(desk.settings[1].masterMeasuredAhead.valid());
    EXPECT_EQ(desk.measurements, 2);
    stop();
}

TEST_F(AppModelRecordingTest, NoCountdownRecordsAtOnce) {
    AppModel& m = startModel(0);
    m.takes().startRecording(CaptureTarget::display());
    EXPECT_EQ(m.status().phase().kind, Kind::recording);
    EXPECT_EQ(desk.bundles.size(), 1u);
    for (const std::string& call : desk.calls)
        EXPECT_EQ(call.rfind("countdown", 0), std::string::npos) << call;
    finishTasks();
}

TEST_F(AppModelRecordingTest, HotKeyCancelsTheCountdownAndStopsTheTake) {
    AppModel& m = startModel(3);
    m.takes().toggleRecording();
    EXPECT_EQ(m.status().phase().kind, Kind::countingDown);
    m.takes().toggleRecording();
    EXPECT_EQ(m.status().phase().kind, Kind::idle);
    EXPECT_EQ(desk.calls, (std::vector<std::string>{"hide", "countdown 3/3 at 850,415",
                                                    "closeCountdown", "show"}));
    clock.advance(10);
    EXPECT_TRUE(desk.bundles.empty());

    // Through the hot keys' actions, as a press reaches the model.
    ModelHotkeyActions actions;
    actions.attach(&m);
    actions.toggleRecording();
    clock.advance(3);
    finishTasks();
    EXPECT_EQ(m.status().phase().kind, Kind::recording);
    actions.toggleRecording();
    EXPECT_TRUE(m.takes().isStopping());
    finishTasks();
    EXPECT_EQ(m.status().phase().kind, Kind::idle);
    EXPECT_EQ(desk.count("stop"), 1);
    EXPECT_TRUE(fs::exists(desk.bundles[0] / "meta.json"));
}

TEST_F(AppModelRecordingTest, HotKeyWithoutInputListeningDoesNothing) {
    inputGranted = false;
    AppModel& m = startModel(0);
    m.status().setErrorMessage(QStringLiteral("earlier"));
    m.takes().toggleRecording();
    EXPECT_EQ(m.status().phase().kind, Kind::idle);
    EXPECT_EQ(m.status().errorMessage(), QStringLiteral("earlier"));
    EXPECT_TRUE(desk.calls.empty());
    // The menus' start does not ask for the grants.
    m.takes().startRecording(CaptureTarget::display());
    EXPECT_EQ(m.status().phase().kind, Kind::recording);
    finishTasks();
}

TEST_F(AppModelRecordingTest, StartNeedsTwoBillionFreeBytes) {
    const QLocale saved;
    QLocale::setDefault(QLocale::c());
    AppModel& m = startModel(3);
    desk.freeBytes = 2'000'000'000;
    m.takes().startRecording(CaptureTarget::display());
    EXPECT_EQ(m.status().phase().kind, Kind::countingDown);
    EXPECT_FALSE(m.status().errorMessage());
    m.takes().cancelCountdown();

    desk.freeBytes = 1'999'999'999;
    m.takes().startRecording(CaptureTarget::display());
    EXPECT_EQ(m.status().phase().kind, Kind::idle);
    EXPECT_EQ(m.status().errorMessage(),
              QStringLiteral("Not enough free disk space to record — 2.0 GB left, and a "
                             "recording needs about 1 GB per minute."));
    QLocale::setDefault(saved);
}

TEST_F(AppModelRecordingTest, BundleIsNamedByTheUtcSecondAndSameSecondTakesAreNumbered) {
    startModel(0);
    clock.setDate(1'741'356'309.6);  // 2025-03-07 14:05:09.6 UTC
    for (int i = 0; i < 3; ++i) {
        record();
        stop();
    }
    EXPECT_EQ(desk.bundles, (std::vector<fs::path>{sessions() / "2025-03-07T14-05-09Z.mirvo",
                                                   sessions() / "2025-03-07T14-05-09Z-2.mirvo",
                                                   sessions() / "2025-03-07T14-05-09Z-3.mirvo"}));
    EXPECT_EQ(model->recordings().items().size(), 3u);
    EXPECT_EQ(model->recordings().selected(), desk.bundles[2]);
}

TEST_F(AppModelRecordingTest, StopWarnings) {
    struct Case {
        const char* name;
        std::exception_ptr reason;
        bool narration, webcam, systemAudio;
        std::vector<std::string> files;
        std::int64_t frames, dropped;
        std::optional<QString> expected;
    };
    const QString missingTail = QStringLiteral(
        " didn't record — check that the device is connected and PulseAudio or PipeWire sees it, "
        "then try again.");
    const Case cases[] = {
        {"early stop, microphone and camera missing, 3 of 100 dropped",
         std::make_exception_ptr(std::runtime_error("the display went away")),
         true,
         true,
         false,
         {},
         97,
         3,
         QStringLiteral("Recording was stopped early: the display went away. The microphone and "
                        "camera") +
             missingTail +
             QStringLiteral(" 3 of 100 frames were dropped — the computer was under load, so "
                            "where the screen changed the video kept 11 frames a second, with "
                            "gaps of up to 1.27 s.")},
        {"2 of 100 dropped", nullptr, false, false, false, {}, 98, 2, std::nullopt},
        {"no frames at all", nullptr, false, false, false, {}, 0, 0, std::nullopt},
        {"every track recorded",
         nullptr,
         true,
         true,
         true,
         {"narration.wav", "webcam.mov", "system.wav"},
         100,
         0,
         std::nullopt},
        {"tracks that are off are never missing",
         nullptr,
         true,
         false,
         false,
         {"narration.wav"},
         100,
         0,
         std::nullopt},
        {"system audio missing",
         nullptr,
         false,
         false,
         true,
         {},
         100,
         0,
         QStringLiteral("The system audio") + missingTail},
    };
    // Told only where frames were dropped.
    desk.gaps = {.longestGap = 1.2749, .keptRate = 10.6};
    AppModel& m = startModel(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        change([&](AppSettings& s) {
            s.recordNarration = c.narration;
            s.recordWebcam = c.webcam;
            s.recordSystemAudio = c.systemAudio;
        });
        desk.sideFiles = c.files;
        desk.frames = c.frames;
        desk.dropped = c.dropped;
        record();
        stop(c.reason);
        EXPECT_EQ(m.status().errorMessage(), c.expected);
        EXPECT_EQ(m.recordings().selected(), desk.bundles.back());
    }
}

// The application is hidden while it records: a track that stops or switches is shown on the take's
// panels as it happens, then said in the recording's message when the take stops and whenever
// the recording is selected again.
TEST_F(AppModelRecordingTest, TracksThatStopOrSwitchAreShownDuringTheTakeAndSaidAfterwards) {
    using Track = TrackChange::Track;
    using Kind = TrackChange::Kind;
    struct Case {
        const char* name;
        TrackChange change;
        const char* title;
        const char* sentence;
    };
    const Case cases[] = {
        {"the input listener lost",
         {Track::input, Kind::stopped, 83.9, std::nullopt},
         "Clicks and typing stopped",
         "Clicks and typing weren't recorded after 1:23 — Mirvo lost its connection to the X "
         "server, so the automatic edit has nothing to follow from there."},
        {"the microphone unplugged",
         {Track::microphone, Kind::stopped, 42, std::nullopt},
         "Microphone stopped",
         "The microphone stopped at 0:42 — it was unplugged or PulseAudio or PipeWire lost it, so "
         "the narration ends there."},
        {"the system audio moved to another output",
         {Track::systemAudio, Kind::switched, 12.5, "Headphones"},
         "System audio now from Headphones",
         "The system audio moved to “Headphones” at 0:12, when it became the default."},
        {"the system audio stopped",
         {Track::systemAudio, Kind::stopped, 0, std::nullopt},
         "System audio stopped",
         "The system audio stopped at 0:00 — PulseAudio or PipeWire had no output left to "
         "record, so the system audio ends there."},
    };
    AppModel& m = startModel(0);
    change(
        [](AppSettings& s) { s.recordNarration = s.recordWebcam = s.recordSystemAudio = false; });
    std::vector<fs::path> takes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        desk.trackWarnings.clear();
        desk.trackLog = TrackLog{std::nullopt, std::nullopt, std::nullopt, {c.change}};
        record();
        // From a capture thread, as the session tells it.
        std::thread capture([&] { desk.settings.back().onTrackChanged(c.change); });
        capture.join();
        finishTasks();
        ASSERT_EQ(desk.trackWarnings.size(), 1u);
        EXPECT_EQ(desk.trackWarnings[0].first, QString::fromUtf8(c.title));
        EXPECT_EQ(desk.trackWarnings[0].second, QString::fromUtf8(c.sentence));
        stop();
        EXPECT_EQ(m.status().errorMessage(), QString::fromUtf8(c.sentence));
        takes.push_back(desk.bundles.back());
    }

    // Said again whenever the recording is selected, and not for another one.
    const fs::path quiet = testing::makeBundle(sessions(), "quiet.mirvo", testing::meta("Q"));
    testing::rescanLibrary(m);
    for (std::size_t i = 0; i < takes.size(); ++i) {
        m.selectSession(quiet);
        EXPECT_FALSE(m.status().errorMessage());
        m.selectSession(takes[i]);
        EXPECT_EQ(m.status().errorMessage(), QString::fromUtf8(cases[i].sentence));
    }

    // With the other warnings of a stop: after an early stop's, before the missing tracks' and
    // the dropped frames'; several changes in the order they came.
    change([](AppSettings& s) { s.recordWebcam = true; });
    desk.trackLog =
        TrackLog{std::nullopt, std::nullopt, std::nullopt, {cases[1].change, cases[2].change}};
    desk.frames = 97;
    desk.dropped = 3;
    record();
    stop(std::make_exception_ptr(std::runtime_error("the display went away")));
    EXPECT_EQ(
        m.status().errorMessage(),
        QStringLiteral("Recording was stopped early: the display went away. ") +
            QString::fromUtf8(cases[1].sentence) + QLatin1Char(' ') +
            QString::fromUtf8(cases[2].sentence) +
            QStringLiteral(" The camera didn't record — check that the device is connected and "
                           "PulseAudio or PipeWire sees it, then try again. 3 of 100 frames were "
                           "dropped — the computer was under load, so the video may stutter."));
    // A change told after the take has stopped reaches no panel.
    const std::size_t shown = desk.trackWarnings.size();
    desk.settings.back().onTrackChanged(cases[0].change);
    finishTasks();
    EXPECT_EQ(desk.trackWarnings.size(), shown);
}

TEST_F(AppModelRecordingTest, DiskGuardStopsTheTakeWhenTheDiskIsAlmostFull) {
    AppModel& m = startModel(0);
    record();
    desk.freeBytes = 500'000'000;
    clock.advance(5);
    EXPECT_FALSE(m.takes().isStopping());
    desk.freeBytes = 499'999'999;
    clock.advance(4);
    EXPECT_FALSE(m.takes().isStopping());
    clock.advance(1);
    EXPECT_TRUE(m.takes().isStopping());
    finishTasks();
    EXPECT_EQ(m.status().phase().kind, Kind::idle);
    EXPECT_EQ(m.status().errorMessage(),
              QStringLiteral("Recording was stopped early: the disk is almost full."));
    EXPECT_TRUE(fs::exists(desk.bundles[0] / "meta.json"));
    const int reads = desk.freeReads;
    clock.advance(20);
    EXPECT_EQ(desk.freeReads, reads);
}

TEST_F(AppModelRecordingTest, FailedStartUndoesEverythingAndRemovesOnlyItsOwnFolder) {
    AppModel& m = startModel(0);
    change([](AppSettings& s) { s.muteNotifications = true; });
    const fs::path unfinished = sessions() / "2027-01-15T07-00-00Z.mirvo";
    fs::create_directories(unfinished);
    desk.startError = std::make_exception_ptr(Error(24, "window no longer exists"));
    m.takes().startRecording(CaptureTarget::window(5));
    finishTasks();
    EXPECT_EQ(m.status().phase().kind, Kind::idle);
    EXPECT_FALSE(m.takes().recordingStarted());
    EXPECT_EQ(m.status().errorMessage(),
              QStringLiteral("Could not start recording: window no longer exists"));
    EXPECT_FALSE(fs::exists(desk.bundles[0]));
    EXPECT_TRUE(fs::exists(unfinished));
    EXPECT_EQ(desk.count("closeStop"), 1);
    EXPECT_EQ(desk.calls.back(), "show");
    EXPECT_EQ(desk.focusRuns, (std::vector<std::string>{"Mirvo Focus On", "Mirvo Focus Off"}));
    const int reads = desk.freeReads;
    clock.advance(20);
    EXPECT_EQ(desk.freeReads, reads);
}

// A stop that fails keeps what the take recorded: completed and listed when its files allow,
// kept for the next start's recovery when they do not yet; only a take that recorded nothing goes,
// and nothing of any other folder.
TEST_F(AppModelRecordingTest, FailedStopKeepsWhatWasRecordedAndRemovesOnlyAnEmptyTake) {
    const auto sound = [](const fs::path& file, std::size_t frames) {
        platform::FloatWavWriter wav(file, 48000, 1);
        const std::vector<float> samples(frames, 0.25f);
        wav.write(samples.data(), frames);
        wav.close();
    };
    const std::string kept =
        ". What was recorded was kept, and Mirvo will try to recover it the next time it starts.";
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> leaves;
        bool folderStays, listed;
        std::string tail;  // of the message, after the error
    };
    const Case cases[] = {
        {"nothing", nullptr, false, false, ""},
        {"a master without a picture and a silent microphone",
         [&](const fs::path& b) {
             testing::writeMaster(b / "screen.mov", 10, false);
             sound(b / "narration.wav", 0);
         },
         false, false, ""},
        {"a master with a second of pictures and a journal",
         [](const fs::path& b) {
             testing::writeMaster(b / "screen.mov", 45, false);
             testing::writeJournal(b / "events.jsonl", {});
         },
         true, true, ". What was recorded until then was recovered."},
        {"narration, and no picture yet",
         [&](const fs::path& b) {
             testing::writeMaster(b / "screen.mov", 10, false);
             testing::writeJournal(b / "events.jsonl", {});
             sound(b / "narration.wav", 4800);
         },
         true, false, kept},
        {"a file of no known kind", [](const fs::path& b) { replaceFile(b / "notes.txt", "x"); },
         true, false, kept},
    };
    AppModel& m = startModel(0);
    // Newer than the takes' folders, and also without meta.json.
    const fs::path listed = testing::makeBundle(sessions(), "listed.mirvo", testing::meta("L"));
    desk.stopError = std::make_exception_ptr(Error(23, "no frames captured"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        desk.stopLeaves = c.leaves;
        record();
        const fs::path later = sessions() / "later.mirvo";
        testing::waitUntilBornAfter(desk.bundles.back());
        fs::create_directories(later);
        stop();
        EXPECT_EQ(m.status().errorMessage(),
                  QStringLiteral("Recording failed: no frames captured") +
                      QString::fromStdString(c.tail));
        EXPECT_EQ(fs::exists(desk.bundles.back()), c.folderStays);
        EXPECT_EQ(fs::exists(desk.bundles.back() / "meta.json"), c.listed);
        EXPECT_EQ(SessionLibrary::find(m.recordings().items(), desk.bundles.back()).has_value(),
                  c.listed);
        if (c.listed) {
            EXPECT_EQ(m.recordings().selected(), desk.bundles.back());
        }
        EXPECT_TRUE(fs::exists(later));
        EXPECT_TRUE(fs::exists(listed));
        EXPECT_EQ(desk.calls.back(), "show");
        fs::remove_all(later);
    }
}

TEST_F(AppModelRecordingTest, StopSelectsItsOwnRecordingEvenWhenANewerIsListed) {
    AppModel& m = startModel(0);
    record();
    testing::waitUntilBornAfter(desk.bundles[0]);
    const fs::path newer = testing::makeBundle(sessions(), "newer.mirvo", testing::meta("N"));
    stop();
    ASSERT_EQ(m.recordings().items().size(), 2u);
    EXPECT_EQ(m.recordings().items().front().url, newer);
    EXPECT_EQ(m.recordings().selected(), desk.bundles[0]);
}

// The countdown and stop panels name the keys that end them as they work now: rebound, or none
// while another application holds them.
TEST_F(AppModelRecordingTest, ThePanelsNameTheStopKeysThatWork) {
    AppModel& m = startModel(3);
    const struct {
        const char* what;
        std::optional<KeyCombo> combo;
        bool held;
        const char* keys;
    } cases[] = {
        {"the default", std::nullopt, true, "Ctrl+Alt+R"},
        {"a German key", KeyCombo("\u00fc", true, false, true, false), true, "Ctrl+Alt+\u00dc"},
        {"rebound", KeyCombo("t", true, true, false, false), true, "Ctrl+Shift+T"},
        {"held by another application", std::nullopt, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m.hotkeyBindings().setCombo(c.combo, ShortcutAction::toggleRecording);
        desk.recordHotkey = c.held;
        desk.stopKeys.clear();
        m.takes().startRecording(CaptureTarget::display());
        ASSERT_EQ(m.status().phase().kind, Kind::countingDown);
        m.takes().cancelCountdown();
        change([](AppSettings& s) { s.countdownSeconds = 0; });
        record();
        stop();
        change([](AppSettings& s) { s.countdownSeconds = 3; });
        EXPECT_EQ(desk.stopKeys, (std::vector<std::string>{c.keys, c.keys}));
    }
}

TEST_F(AppModelRecordingTest, StopPanelStaysOutOfTheTakeAndStopsItOnceWhileItStillStarts) {
    AppModel& m = startModel(0);
    desk.setGate(false);
    m.takes().startRecording(CaptureTarget::window(5));
    ASSERT_EQ(desk.settings.size(), 1u);
    EXPECT_EQ(desk.settings[0].excludeWindowIDs, (std::vector<std::uint32_t>{42}));
    EXPECT_EQ(desk.settings[0].stopKey,
              hotkeyCombo(m.settingsStore().settings().shortcuts, ShortcutAction::toggleRecording));
    EXPECT_EQ(desk.settings[0].target, CaptureTarget::window(5));
    ASSERT_TRUE(desk.onStop);
    desk.onStop();
    desk.onStop();
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(m.takes().isStopping());
    EXPECT_EQ(desk.count("stop"), 0);  // start() still runs
    desk.setGate(true);
    finishTasks();
    EXPECT_EQ(m.status().phase().kind, Kind::idle);
    EXPECT_EQ(desk.count("stop"), 1);
    EXPECT_LT(desk.indexOf("hide"), desk.indexOf("start"));
    EXPECT_TRUE(fs::exists(desk.bundles[0] / "meta.json"));
}

TEST_F(AppModelRecordingTest, StopAskedForWhileTheStartFailsEndsAsAFailedStart) {
    AppModel& m = startModel(0);
    desk.setGate(false);
    desk.startError = std::make_exception_ptr(Error(20, "no display available"));
    m.takes().startRecording(CaptureTarget::display());
    m.takes().stopRecording(nullptr);
    desk.setGate(true);
    finishTasks();
    EXPECT_EQ(m.status().phase().kind, Kind::idle);
    EXPECT_FALSE(m.takes().isStopping());
    EXPECT_EQ(m.status().errorMessage(),
              QStringLiteral("Could not start recording: no display available"));
    EXPECT_EQ(desk.count("stop"), 0);
    EXPECT_FALSE(fs::exists(desk.bundles[0]));
    // The next take starts as usual.
    desk.startError = nullptr;
    record();
    stop();
}

TEST_F(AppModelRecordingTest, WithNoOtherWayToStopTheWholeDisplayGetsAPanel) {
    // A second display takes the panel; alone, the tray or the record hot key stops the take;
    // with neither the panel shows on the recorded display.
    startModel(0);
    desk.screens = {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
    record();
    stop();
    EXPECT_EQ(desk.count("stopPanel at 2430,888"), 1);
    desk.screens = {{0, 0, 1920, 1080}};
    desk.tray = true;
    desk.recordHotkey = false;
    record();
    stop();
    EXPECT_EQ(desk.count("stopPanel at 830,944"), 0);
    EXPECT_TRUE(desk.settings.back().excludeWindowIDs.empty());
    desk.tray = false;
    record();
    stop();
    EXPECT_EQ(desk.count("stopPanel at 830,944"), 1);
    EXPECT_EQ(desk.settings.back().excludeWindowIDs, (std::vector<std::uint32_t>{42}));
}

TEST_F(AppModelRecordingTest, StreamEndStopsTheTakeWithItsReason) {
    AppModel& m = startModel(0);
    record();
    std::thread capture([&] {
        desk.settings[0].onStreamStopped(
            std::make_exception_ptr(std::runtime_error("the X server went away")));
    });
    capture.join();
    finishTasks();
    EXPECT_EQ(m.status().phase().kind, Kind::idle);
    EXPECT_EQ(m.status().errorMessage(),
              QStringLiteral("Recording was stopped early: the X server went away."));
}

TEST_F(AppModelRecordingTest, PickedAreaIsRecordedAndNoAreaShowsTheApplication) {
    AppModel& m = startModel(0);
    m.takes().pickArea();
    EXPECT_EQ(desk.calls, std::vector<std::string>{"hide"});
    clock.advance(0.125);
    EXPECT_EQ(desk.count("pick"), 0);
    clock.advance(0.125);
    ASSERT_EQ(desk.count("pick"), 1);
    desk.pickDone(std::nullopt);
    EXPECT_EQ(desk.calls.back(), "show");
    EXPECT_EQ(m.status().phase().kind, Kind::idle);

    // A start refused for want of space shows the window that says why.
    desk.freeBytes = 1'000'000'000;
    m.takes().pickArea();
    clock.advance(0.25);
    desk.pickDone(QRectF(10, 20, 300, 200));
    EXPECT_TRUE(m.status().errorMessage());
    EXPECT_EQ(desk.calls.back(), "show");

    desk.freeBytes = 10'000'000'000;
    m.takes().pickArea();
    clock.advance(0.25);
    desk.pickDone(QRectF(10, 20, 300, 200));
    finishTasks();
    EXPECT_EQ(m.status().phase().kind, Kind::recording);
    EXPECT_EQ(desk.settings.back().target, CaptureTarget::area(10, 20, 300, 200));
    stop();
}

TEST_F(AppModelRecordingTest, PickingAnAreaOutsideIdleHidesNothingAndATakeBegunMeanwhileWins) {
    AppModel& m = startModel(3);
    m.takes().startRecording(CaptureTarget::display());
    ASSERT_EQ(m.status().phase().kind, Kind::countingDown);
    const std::size_t before = desk.calls.size();
    m.takes().pickArea();
    clock.advance(0.25);
    EXPECT_EQ(desk.calls.size(), before) << "neither hidden nor picked";
    m.takes().cancelCountdown();

    // The picker opens while idle; a countdown begun before the pick ends refuses the area, and
    // the application stays hidden for that countdown's take.
    m.takes().pickArea();
    clock.advance(0.25);
    ASSERT_EQ(desk.count("pick"), 1);
    m.takes().startRecording(CaptureTarget::display());
    const std::size_t picked = desk.calls.size();
    desk.pickDone(QRectF(10, 20, 300, 200));
    EXPECT_EQ(desk.calls.size(), picked);
    m.takes().cancelCountdown();
    EXPECT_EQ(desk.calls.back(), "show");
}

TEST_F(AppModelRecordingTest, QuittingMidTakeFinishesIt) {
    startModel(0);
    record();
    model.reset();
    EXPECT_EQ(desk.count("stop"), 1);
    EXPECT_TRUE(fs::exists(desk.bundles[0] / "meta.json"));
}

TEST_F(AppModelRecordingTest, QuittingWhileTheTakeStartsWaitsForItAndFinishesIt) {
    AppModel& m = startModel(0);
    desk.setGate(false);
    m.takes().startRecording(CaptureTarget::display());
    // Opens the gate once the take waits in start(), however the quit below is timed.
    std::thread opener([&] {
        {
            std::unique_lock lock(desk.mutex);
            desk.gateChanged.wait(lock, [&] { return desk.inStart; });
        }
        desk.setGate(true);
    });
    model.reset();
    opener.join();
    EXPECT_EQ(desk.count("stop"), 1);
    EXPECT_TRUE(fs::exists(desk.bundles[0] / "meta.json"));
}

// The Quit command stops and saves a take before the event loop ends; main's own call after the
// loop then finds nothing left to do.
TEST_F(AppModelRecordingTest, QuitSavesTheTakeBeforeTheEventLoopEnds) {
    startModel(0);
    record();
    QTimer::singleShot(0, model.get(), &AppModel::quit);
    // A quit that did not end the loop fails here instead of hanging.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(20'000);
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_EQ(desk.count("stop"), 1);
    ASSERT_EQ(desk.bundles.size(), 1u);
    EXPECT_TRUE(fs::exists(desk.bundles[0] / "meta.json"));
    EXPECT_EQ(model->status().phase().kind, Kind::idle);
    model->prepareToQuit();
    EXPECT_EQ(desk.count("stop"), 1);
}

TEST_F(AppModelRecordingTest, QuittingDuringTheCountdownCancelsIt) {
    startModel(3);
    model->takes().startRecording(CaptureTarget::display());
    clock.advance(1);
    model.reset();
    clock.advance(10);  // nothing of the countdown is left to run
    EXPECT_TRUE(desk.bundles.empty());
    EXPECT_EQ(desk.count("closeCountdown"), 1);
}

TEST(X11CaptureService, MeasuresTheMasterAheadAtTheSizeTheTargetHasNow) {
    mirvo::testing::TestDesktop desktop({.width = 322, .height = 240, .windowManager = false});
    if (!desktop.ok()) GTEST_SKIP() << desktop.whyNot();
    int argc = 1;
    char name[] = "measure";
    char* argv[] = {name, nullptr};
    const QCoreApplication app(argc, argv);
    X11CaptureService capture;
    const capture::MasterMeasuredAhead ahead = capture.measureMasterAhead(CaptureTarget::display());
    ASSERT_TRUE(ahead.valid());
    const capture::MasterMeasurement& measured = ahead.get();
    EXPECT_EQ(measured.width, 322);
    EXPECT_EQ(measured.height, 240);
    EXPECT_EQ(measured.frameRate, capture::kTakeFrameRate);
    EXPECT_GT(measured.proresSpeed, 0);
    workPool()->waitForDone();
    // The scratch movie is gone with the measurement.
    for (const auto& entry : fs::directory_iterator(fs::temp_directory_path()))
        EXPECT_EQ(entry.path().filename().string().find(
                      "mirvo-master-measure-" + std::to_string(QCoreApplication::applicationPid())),
                  std::string::npos);
}

TEST(X11CaptureService, FreeSpaceOfAFolderNotMadeYetIsItsVolumes) {
    // The recordings folder is made by the first take; the check before it must still measure.
    const mirvo::testing::TempDir dir;
    X11CaptureService capture;
    const std::int64_t free = capture.freeBytes(dir.path() / "Movies" / "Mirvo");
    const std::int64_t expected =
        QStorageInfo(QString::fromStdString(dir.path().string())).bytesAvailable();
    EXPECT_NE(free, std::numeric_limits<std::int64_t>::max());
    EXPECT_NEAR(static_cast<double>(free), static_cast<double>(expected), 100e6);
}

}  // namespace
}  // namespace mirvo::app
