#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/model/AppModel.h"
#include "app/model/edit/PlanInputs.h"
#include "app/model/edit/SavedOverrides.h"
#include "app/model/library/SessionLibrary.h"
#include "app/model/system/WorkPool.h"
#include "app/model/tests/FakeClock.h"
#include "app/model/tests/PostedResults.h"
#include "app/model/tests/TestBundles.h"
#include "core/Cancelled.h"
#include "core/FileIO.h"
#include "core/SessionBundle.h"
#include "core/tests/TempDir.h"
#include "platform/FakePermissionProbe.h"

namespace mirvo::app {
namespace {

namespace fs = std::filesystem;

// Holds a fake analysis on its pool thread until the test lets it go. Bounded, so a test that
// goes wrong fails instead of hanging.
class Gate {
  public:
    void close() {
        const std::lock_guard lock(m_mutex);
        m_open = false;
    }
    void open() {
        {
            const std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_changed.notify_all();
    }
    void pass() {
        std::unique_lock lock(m_mutex);
        ++m_reached;
        m_changed.wait_for(lock, std::chrono::seconds(20), [this] { return m_open; });
    }
    // How many calls came to the gate, open or not.
    int reached() {
        const std::lock_guard lock(m_mutex);
        return m_reached;
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = true;
    int m_reached = 0;
};

// What the fake engines answer per bundle name, and what they were asked, in order. Shared by the
// test and the engines, which the model's tasks may keep after the model is gone.
struct Script {
    std::mutex mutex;
    std::map<std::string, std::vector<FramingHint>> hints;
    std::set<std::string> framingFails;
    std::map<std::string, std::vector<TranscriptSegment>> transcripts;
    std::map<std::string, std::optional<SemanticNotes>> notes;
    Gate framingGate, transcriptGate;
    std::string gatedBundle;  // the bundle whose framing and transcript wait at the gates

    std::vector<std::string> calls;  // "framing a.mirvo", "transcript a.mirvo", "semantics ..."
    std::map<std::string, std::vector<TranscriptSegment>> semanticsGot;  // the last read's input
    std::set<const SessionBundle*> bundlesGot;  // the loaded bundles the engines were handed

    void log(const std::string& call, const SessionBundle& bundle) {
        const std::lock_guard lock(mutex);
        calls.push_back(call);
        bundlesGot.insert(&bundle);
    }
    int count(const std::string& call) {
        const std::lock_guard lock(mutex);
        return static_cast<int>(std::count(calls.begin(), calls.end(), call));
    }
};

struct FakeEngines final : AnalysisEngines {
    explicit FakeEngines(std::shared_ptr<Script> script) : script(std::move(script)) {}
    std::vector<FramingHint> framingHints(const SessionBundle& bundle, std::stop_token) override {
        const std::string name = bundle.url.filename().string();
        script->log("framing " + name, bundle);
        if (name == script->gatedBundle) script->framingGate.pass();
        if (cancelled) throw Cancelled{};
        const std::lock_guard lock(script->mutex);
        if (script->framingFails.contains(name)) throw std::runtime_error("movie unreadable");
        return script->hints[name];
    }
    std::vector<TranscriptSegment> transcript(const SessionBundle& bundle,
                                              std::stop_token) override {
        const std::string name = bundle.url.filename().string();
        if (name == script->gatedBundle) script->transcriptGate.pass();
        script->log("transcript " + name, bundle);
        if (cancelled) throw Cancelled{};
        const std::lock_guard lock(script->mutex);
        return script->transcripts[name];
    }
    std::optional<SemanticNotes> semantics(const SessionBundle& bundle,
                                           const std::vector<TranscriptSegment>& transcript,
                                           std::stop_token) override {
        const std::string name = bundle.url.filename().string();
        script->log("semantics " + name, bundle);
        const std::lock_guard lock(script->mutex);
        script->semanticsGot[name] = transcript;
        return script->notes[name];
    }
    // A call waiting at its gate, or coming later, throws Cancelled.
    void cancelAll() override {
        cancelled = true;
        script->framingGate.open();
        script->transcriptGate.open();
    }
    std::shared_ptr<Script> script;
    std::atomic<bool> cancelled = false;
};

struct FakePreview final : PreviewFeed {
    explicit FakePreview(std::vector<PreviewInputs>& pushes) : pushes(pushes) {}
    void update(const PreviewInputs& inputs) override { pushes.push_back(inputs); }
    void load(const std::optional<fs::path>&) override {}
    std::vector<PreviewInputs>& pushes;
};

const std::vector<FramingHint> kHints = {{1.5, {10, 20, 300, 200}}};
const std::vector<TranscriptSegment> kTranscriptA = {{0.5, 2.0, "open the settings"},
                                                     {3.0, 4.5, "and turn it on"}};
const SemanticNotes kNotes = {2.5, {{0, "Setup"}, {5, "Result"}}};

// A model over a temporary sessions folder with fake engines and a fake preview; results of the
// pool tasks are applied by running this thread's event loop, as the application's does.
class AppModelAnalysesTest : public ::testing::Test {
  protected:
    AppModelAnalysesTest() {
        for (const char* name : kVariables) {
            const char* value = std::getenv(name);
            saved.push_back(value ? std::optional<std::string>(value) : std::nullopt);
        }
        ::setenv("HOME", home.path().c_str(), 1);
        ::setenv("XDG_DATA_HOME", (home.path() / "data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home.path() / "config").c_str(), 1);
        fs::create_directories(home.path() / "data");
        fs::create_directories(sessions);
    }
    ~AppModelAnalysesTest() override {
        model.reset();
        // Tasks the model left behind end before their bundles' folder goes.
        script->framingGate.open();
        script->transcriptGate.open();
        workPool()->waitForDone(20000);
        for (std::size_t i = 0; i < saved.size(); ++i) {
            if (saved[i])
                ::setenv(kVariables[i], saved[i]->c_str(), 1);
            else
                ::unsetenv(kVariables[i]);
        }
    }

    // A recording with meta.json and an empty events.jsonl; "narration.wav" when asked for.
    fs::path makeRecording(const std::string& name, bool narration, double duration = 12.5) {
        SessionBundle bundle{sessions / name, testing::meta(name, "Firefox", duration), {}};
        bundle.meta.narrationOffset = 0.5;
        bundle.meta.webcamOffset = 0.25;
        bundle.writeMetadata();
        if (narration) replaceFile(bundle.narrationURL(), "RIFF");
        return bundle.url;
    }

    // The model with nothing selected and the recordings made so far listed.
    AppModel& start() {
        AppServices services{clock,
                             writer,
                             std::make_unique<UserDefaults>(
                                 QString::fromStdString((home.path() / "Mirvo.conf").string())),
                             std::make_unique<FakePreview>(pushes),
                             nullptr,
                             nullptr,
                             nullptr,
                             std::make_unique<platform::FakePermissionProbe>(),
                             std::make_unique<FakeEngines>(script)};
        services.bundles = bundles;
        model = std::make_unique<AppModel>(std::move(services), home.path() / "none-yet");
        model->recordings().setItems(SessionLibrary::scan(sessions));
        return *model;
    }

    // Runs until every started analysis has finished and its result, and whatever that result
    // started in turn, has been applied.
    static void settle() {
        // A result starts at most one further analysis (a transcript the semantic read), so three
        // rounds drain every chain.
        for (int round = 0; round < 3; ++round) {
            ASSERT_TRUE(workPool()->waitForDone(20000));
            QCoreApplication::processEvents();
        }
    }

    static bool waitUntil(const std::function<bool()>& done) {
        return mirvo::testing::waitUntil(done);
    }

    static constexpr const char* kVariables[] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"};
    std::vector<std::optional<std::string>> saved;
    int argc = 0;
    QCoreApplication application{argc, nullptr};
    const mirvo::testing::TempDir home;
    const fs::path sessions = home.path() / "Videos" / "Mirvo";
    testing::FakeClock clock;
    FileWriter writer;
    std::shared_ptr<Script> script = std::make_shared<Script>();
    std::vector<PreviewInputs> pushes;
    std::shared_ptr<BundleCache> bundles;  // null: the model makes its own
    std::unique_ptr<AppModel> model;       // last: goes first
};

TEST_F(AppModelAnalysesTest, WithoutNarrationTheReadStartsAtOnceWithAnEmptyTranscript) {
    const fs::path a = makeRecording("a.mirvo", false);
    script->hints["a.mirvo"] = kHints;
    script->notes["a.mirvo"] = kNotes;
    AppModel& m = start();
    int versions = 0;
    QObject::connect(&m.analyses(), &RecordingAnalyses::transcriptVersionChanged,
                     [&] { ++versions; });

    m.selectSession(a);
    settle();
    EXPECT_EQ(script->count("transcript a.mirvo"), 0);
    EXPECT_EQ(script->count("semantics a.mirvo"), 1);
    EXPECT_EQ(script->semanticsGot["a.mirvo"], std::vector<TranscriptSegment>{});
    EXPECT_EQ(m.analyses().transcriptVersion(), 0);
    EXPECT_EQ(versions, 0);
    EXPECT_FALSE(m.analyses().cachedTranscript(a));
    EXPECT_EQ(m.analyses().cachedFramingHints(a), kHints);
    EXPECT_EQ(m.analyses().cachedSemantics(a), kNotes);
    // The selection's own push, then one per stored result that brings something.
    ASSERT_EQ(pushes.size(), 3u);
    EXPECT_EQ(pushes.back().framingHints, kHints);
    EXPECT_EQ(pushes.back().semantics, kNotes);

    // Cached: selecting it again runs nothing.
    m.selectSession(std::nullopt);
    m.selectSession(a);
    settle();
    EXPECT_EQ(script->calls.size(), 2u);
    EXPECT_EQ(pushes.back().framingHints, kHints);
}

TEST_F(AppModelAnalysesTest, WithNarrationTheReadWaitsForTheStoredTranscript) {
    const fs::path a = makeRecording("a.mirvo", true);
    script->transcripts["a.mirvo"] = kTranscriptA;
    script->notes["a.mirvo"] = kNotes;
    AppModel& m = start();

    m.selectSession(a);
    settle();
    // Had the read not waited, it would have started with no transcript.
    EXPECT_EQ(script->count("semantics a.mirvo"), 1);
    EXPECT_EQ(script->semanticsGot["a.mirvo"], kTranscriptA);
    EXPECT_EQ(m.analyses().cachedTranscript(a), kTranscriptA);
    EXPECT_EQ(m.analyses().transcriptVersion(), 1);
    EXPECT_EQ(pushes.back().transcript, kTranscriptA);
    EXPECT_EQ(pushes.back().semantics, kNotes);
}

TEST_F(AppModelAnalysesTest, TheAnalysesTakeTheRecordingFromTheCacheTheyAreHanded) {
    const fs::path a = makeRecording("a.mirvo", true);
    script->hints["a.mirvo"] = kHints;
    script->transcripts["a.mirvo"] = kTranscriptA;
    script->notes["a.mirvo"] = kNotes;
    bundles = std::make_shared<BundleCache>();
    // As the preview, loading the recording first, leaves it.
    const std::shared_ptr<const SessionBundle> loaded = bundles->load(a);
    AppModel& m = start();

    m.selectSession(a);
    settle();
    EXPECT_EQ(m.analyses().cachedFramingHints(a), kHints);
    EXPECT_EQ(m.analyses().cachedTranscript(a), kTranscriptA);
    EXPECT_EQ(m.analyses().cachedSemantics(a), kNotes);
    // All three were handed the one parse.
    EXPECT_EQ(script->bundlesGot, std::set<const SessionBundle*>{loaded.get()});
    EXPECT_EQ(bundles->parses(), 1);
}

TEST_F(AppModelAnalysesTest, AnEmptyTranscriptCountsButFeedsNothingAndTheReadStillStarts) {
    const fs::path a = makeRecording("a.mirvo", true);
    AppModel& m = start();
    int versions = 0;
    QObject::connect(&m.analyses(), &RecordingAnalyses::transcriptVersionChanged,
                     [&] { ++versions; });

    m.selectSession(a);
    settle();
    EXPECT_EQ(m.analyses().cachedTranscript(a), std::vector<TranscriptSegment>{});
    EXPECT_EQ(m.analyses().transcriptVersion(), 1);
    EXPECT_EQ(versions, 1);
    // No hints, no transcript and no notes: only the selection fed the preview.
    EXPECT_EQ(pushes.size(), 1u);
    EXPECT_EQ(script->count("semantics a.mirvo"), 1);
    // No notes are not cached: the next selection reads again; hints and transcript are.
    EXPECT_FALSE(m.analyses().cachedSemantics(a));
    m.selectSession(std::nullopt);
    m.selectSession(a);
    settle();
    EXPECT_EQ(script->count("semantics a.mirvo"), 2);
    EXPECT_EQ(script->count("transcript a.mirvo"), 1);
    EXPECT_EQ(script->count("framing a.mirvo"), 1);
}

TEST_F(AppModelAnalysesTest, AFramingWithoutHintsOrThatFailsIsCachedEmptyAndNotRetried) {
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "fails" : "no usable clicks");
        const std::string name = fails ? "fails.mirvo" : "empty.mirvo";
        const fs::path bundle = makeRecording(name, false);
        if (fails) script->framingFails.insert(name);
        AppModel& m = start();
        pushes.clear();

        m.selectSession(bundle);
        settle();
        EXPECT_EQ(m.analyses().cachedFramingHints(bundle), std::vector<FramingHint>{});
        EXPECT_EQ(pushes.size(), 1u);  // the selection's own
        m.selectSession(std::nullopt);
        m.selectSession(bundle);
        settle();
        EXPECT_EQ(script->count("framing " + name), 1);
        EXPECT_FALSE(m.status().errorMessage());
        EXPECT_FALSE(m.status().toast());
    }
}

TEST_F(AppModelAnalysesTest, ABundleThatDoesNotLoadCachesNothingAndIsTriedAgain) {
    const fs::path a = makeRecording("a.mirvo", true);
    fs::rename(a / "events.jsonl", a / "events.jsonl.aside");
    script->hints["a.mirvo"] = kHints;
    script->transcripts["a.mirvo"] = kTranscriptA;
    script->notes["a.mirvo"] = kNotes;
    AppModel& m = start();

    m.selectSession(a);
    settle();
    EXPECT_TRUE(script->calls.empty());
    EXPECT_FALSE(m.analyses().cachedFramingHints(a));
    EXPECT_FALSE(m.analyses().cachedTranscript(a));
    EXPECT_EQ(m.analyses().transcriptVersion(), 0);

    fs::rename(a / "events.jsonl.aside", a / "events.jsonl");
    m.selectSession(std::nullopt);
    m.selectSession(a);
    settle();
    EXPECT_EQ(m.analyses().cachedFramingHints(a), kHints);
    EXPECT_EQ(m.analyses().cachedTranscript(a), kTranscriptA);
    EXPECT_EQ(m.analyses().cachedSemantics(a), kNotes);
}

TEST_F(AppModelAnalysesTest, SemanticEditOffStillReadsButFeedsNoNotesUntilTurnedOn) {
    const fs::path a = makeRecording("a.mirvo", false);
    script->notes["a.mirvo"] = kNotes;
    AppModel& m = start();
    AppSettings off = m.settingsStore().settings();
    off.semanticEdit = false;
    m.settingsStore().setSettings(off);

    m.selectSession(a);
    settle();
    EXPECT_EQ(script->count("semantics a.mirvo"), 1);
    EXPECT_EQ(m.analyses().cachedSemantics(a), kNotes);
    ASSERT_EQ(pushes.size(), 2u);  // the selection's, and the stored notes'
    EXPECT_FALSE(pushes.back().semantics);

    AppSettings on = m.settingsStore().settings();
    on.semanticEdit = true;
    m.settingsStore().setSettings(on);
    settle();
    ASSERT_EQ(pushes.size(), 3u);
    EXPECT_EQ(pushes.back().semantics, kNotes);
    EXPECT_EQ(script->count("semantics a.mirvo"), 1);
}

TEST_F(AppModelAnalysesTest, ATranscriptArrivingForAnotherRecordingStaysWithItsOwn) {
    const fs::path a = makeRecording("a.mirvo", true);
    const fs::path b = makeRecording("b.mirvo", false);
    script->transcripts["a.mirvo"] = kTranscriptA;
    script->notes["a.mirvo"] = kNotes;
    script->hints["b.mirvo"] = kHints;  // B's read finds nothing and so is not cached
    script->gatedBundle = "a.mirvo";
    script->transcriptGate.close();
    AppModel& m = start();

    m.selectSession(a);
    // Running when A is left, so it is asked to stop, which this transcriber does not heed.
    ASSERT_TRUE(waitUntil([&] { return script->transcriptGate.reached() == 1; }));
    m.selectSession(b);
    ASSERT_TRUE(waitUntil([&] {
        return m.analyses().cachedFramingHints(b) && script->count("semantics b.mirvo") == 1;
    }));
    EXPECT_EQ(script->count("transcript a.mirvo"), 0);
    const std::size_t pushesForB = pushes.size();
    const int version = m.analyses().transcriptVersion();

    script->transcriptGate.open();
    ASSERT_TRUE(waitUntil([&] { return m.analyses().cachedTranscript(a).has_value(); }));
    settle();
    EXPECT_EQ(m.analyses().cachedTranscript(a), kTranscriptA);
    EXPECT_FALSE(m.analyses().cachedTranscript(b));
    EXPECT_EQ(m.analyses().transcriptVersion(), version + 1);
    // B's preview is not touched by A's transcript, and B's read is looked at again then.
    EXPECT_EQ(pushes.size(), pushesForB);
    EXPECT_EQ(script->count("semantics b.mirvo"), 2);
    EXPECT_EQ(script->count("semantics a.mirvo"), 0);
    EXPECT_FALSE(m.analyses().cachedSemantics(b));

    // A's read starts when A is selected again, with its transcript, which is not made again.
    m.selectSession(a);
    settle();
    EXPECT_EQ(script->count("transcript a.mirvo"), 1);
    EXPECT_EQ(script->semanticsGot["a.mirvo"], kTranscriptA);
    EXPECT_EQ(m.analyses().cachedSemantics(a), kNotes);
    EXPECT_EQ(pushes.back().transcript, kTranscriptA);
    EXPECT_EQ(pushes.back().semantics, kNotes);
}

TEST_F(AppModelAnalysesTest, SelectingTwiceBeforeTheFramingEndsAnalysesTwiceAndCachesOneList) {
    const fs::path a = makeRecording("a.mirvo", false);
    script->hints["a.mirvo"] = kHints;
    script->gatedBundle = "a.mirvo";
    script->framingGate.close();
    AppModel& m = start();

    m.selectSession(a);
    m.selectSession(a);
    ASSERT_TRUE(waitUntil([&] { return script->count("framing a.mirvo") == 2; }));
    script->framingGate.open();
    settle();
    EXPECT_EQ(m.analyses().cachedFramingHints(a), kHints);
    m.selectSession(a);
    settle();
    EXPECT_EQ(script->count("framing a.mirvo"), 2);
}

TEST_F(AppModelAnalysesTest, AResultArrivingAfterTheModelIsGoneIsDropped) {
    const fs::path a = makeRecording("a.mirvo", true);
    script->transcripts["a.mirvo"] = kTranscriptA;
    script->gatedBundle = "a.mirvo";
    script->transcriptGate.close();
    start().selectSession(a);
    // Quitting skips an analysis still queued.
    ASSERT_TRUE(waitUntil([&] { return script->transcriptGate.reached() == 1; }));
    model.reset();
    script->transcriptGate.open();
    settle();
    EXPECT_EQ(script->count("transcript a.mirvo"), 1);
    EXPECT_EQ(script->count("semantics a.mirvo"), 0);
}

TEST_F(AppModelAnalysesTest, QuittingEndsTheRunningAnalysesAndStoresNothingOfThem) {
    const fs::path a = makeRecording("a.mirvo", true);
    script->hints["a.mirvo"] = kHints;
    script->transcripts["a.mirvo"] = kTranscriptA;
    script->gatedBundle = "a.mirvo";
    script->framingGate.close();
    script->transcriptGate.close();
    AppModel& m = start();
    m.selectSession(a);
    ASSERT_TRUE(waitUntil([&] { return script->count("framing a.mirvo") == 1; }));

    m.prepareToQuit();
    // Without the cancel the gates hold both tasks for 20 s.
    ASSERT_TRUE(workPool()->waitForDone(5000));
    QCoreApplication::processEvents();
    EXPECT_EQ(m.analyses().cachedFramingHints(a), std::nullopt);
    EXPECT_EQ(m.analyses().cachedTranscript(a), std::nullopt);
    EXPECT_EQ(m.analyses().transcriptVersion(), 0);
    EXPECT_EQ(script->count("semantics a.mirvo"), 0);
}

TEST_F(AppModelAnalysesTest, TheFeedHandsOverEveryInputOfTheSelectedRecording) {
    const fs::path a = makeRecording("a.mirvo", true, 30);
    replaceFile(a / "webcam.mov", "moov");
    script->hints["a.mirvo"] = kHints;
    script->transcripts["a.mirvo"] = kTranscriptA;
    script->notes["a.mirvo"] = kNotes;
    AppModel& m = start();
    m.selectSession(a);
    settle();
    m.editSession().setTrimStart(2);

    const auto meta = testing::meta("a.mirvo", "Firefox", 30);
    SessionMeta stored = meta;
    stored.narrationOffset = 0.5;
    stored.webcamOffset = 0.25;
    PreviewInputs expected;
    expected.settings = m.settingsStore().settings();
    expected.overrides = currentOverrides(m.editSession().edit(), 30);
    expected.framingHints = kHints;
    expected.transcript = kTranscriptA;
    expected.narration = PlanInputs::narration(m.settingsStore().settings(), a, true, stored);
    expected.semantics = kNotes;
    expected.webcam = PlanInputs::webcam(m.settingsStore().settings(), a, true, stored);
    ASSERT_TRUE(expected.narration && expected.webcam);
    EXPECT_EQ(expected.narration->offset, 0.5);
    EXPECT_EQ(pushes.back(), expected);

    // Captions off: the same segments without their words; semantic editing off: no notes.
    AppSettings settings = m.settingsStore().settings();
    settings.showCaptions = false;
    settings.semanticEdit = false;
    m.settingsStore().setSettings(settings);
    EXPECT_EQ(pushes.back().transcript,
              (std::vector<TranscriptSegment>{{0.5, 2.0, ""}, {3.0, 4.5, ""}}));
    EXPECT_FALSE(pushes.back().semantics);

    // Gone from the library (just deleted): the edit is planned for a recording of 10^9 s.
    m.recordings().setItems({});
    m.editSession().setTrimEnd(20);
    EXPECT_EQ(pushes.back().overrides, currentOverrides(m.editSession().edit(), 1'000'000'000));
    EXPECT_NE(pushes.back().overrides, currentOverrides(m.editSession().edit(), 30));

    // Nothing selected: nothing is fed.
    const std::size_t count = pushes.size();
    m.selectSession(std::nullopt);
    m.analyses().pushPreviewUpdate();
    EXPECT_EQ(pushes.size(), count);
}

}  // namespace
}  // namespace mirvo::app
