#include "app/model/analyses/RecordingAnalyses.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QThreadPool>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "app/model/AppServices.h"
#include "app/model/analyses/AnalysisEngines.h"
#include "app/model/analyses/MusicAnalysis.h"
#include "app/model/library/BundleCache.h"
#include "app/model/render/FileWriter.h"
#include "app/model/system/WorkPool.h"
#include "app/model/tests/PostedResults.h"
#include "app/model/tests/TestBundles.h"
#include "core/Cancelled.h"
#include "core/FileIO.h"
#include "core/tests/TempDir.h"

namespace mirvo::app {
namespace {

namespace fs = std::filesystem;

const std::vector<FramingHint> kHints = {{1.5, {10, 20, 300, 200}}};

struct HintingEngines final : AnalysisEngines {
    std::vector<FramingHint> framingHints(const SessionBundle&, std::stop_token) override {
        return kHints;
    }
    std::vector<TranscriptSegment> transcript(const SessionBundle&, std::stop_token) override {
        return {};
    }
    std::optional<SemanticNotes> semantics(const SessionBundle&,
                                           const std::vector<TranscriptSegment>&,
                                           std::stop_token) override {
        return std::nullopt;
    }
};

struct NoMusic final : MusicAnalysis {
    double duration(const fs::path&) const override { return 0; }
    BeatGrid beatGrid(const fs::path&) const override { return {}; }
};

struct CountingPreview final : PreviewFeed {
    void update(const PreviewInputs&) override { ++updates; }
    void load(const std::optional<fs::path>&) override {}
    int updates = 0;
};

// The owner's destructor closes the part before it quits, while the part still lives: a result
// that arrives after that must be neither stored nor fed to a preview the owner is taking down.
TEST(RecordingAnalysesTest, AClosedPartDropsTheResultsStillToCome) {
    int argc = 0;
    QCoreApplication application(argc, nullptr);
    const mirvo::testing::TempDir home;
    SessionBundle made{home.path() / "a.mirvo", testing::meta("a"), {}};
    made.writeMetadata();
    const fs::path bundle = made.url;

    const struct {
        const char* name;
        bool close;
    } cases[] = {{"open", false}, {"closed", true}};
    for (const auto& c : cases) {
        FileWriter writer;
        CountingPreview preview;
        RecordingAnalyses::Context context;
        context.selected = [&] { return std::optional(bundle); };
        context.musicSection = [] { return std::pair{0.0, 0.0}; };
        context.previewBasis = [] { return PreviewInputs{}; };
        RecordingAnalyses part({std::make_shared<HintingEngines>(), std::make_shared<NoMusic>(),
                                std::make_shared<BundleCache>(), writer, preview},
                               std::move(context));

        part.analyzeSelected();
        if (c.close) part.close();
        ASSERT_TRUE(workPool()->waitForDone(20000)) << c.name;
        QCoreApplication::processEvents();

        EXPECT_EQ(part.cachedFramingHints(bundle), c.close ? std::nullopt : std::optional(kHints))
            << c.name;
        EXPECT_EQ(preview.updates, c.close ? 0 : 1) << c.name;
    }
}

const std::vector<TranscriptSegment> kTranscript = {{0.5, 2.0, "open the settings"}};
const SemanticNotes kNotes = {2.5, {{0, "Setup"}}};

// Each call runs until its stop is asked, which ends it with Cancelled, or until the test lets
// its recording finish, which ends it with a result. Counted per call and recording ("framing
// a.mirvo"). Bounded, so a test that goes wrong fails instead of hanging.
class EndlessEngines final : public AnalysisEngines {
  public:
    std::vector<FramingHint> framingHints(const SessionBundle& bundle,
                                          std::stop_token stop) override {
        run("framing", bundle, stop);
        return kHints;
    }
    std::vector<TranscriptSegment> transcript(const SessionBundle& bundle,
                                              std::stop_token stop) override {
        run("transcript", bundle, stop);
        return kTranscript;
    }
    std::optional<SemanticNotes> semantics(const SessionBundle& bundle,
                                           const std::vector<TranscriptSegment>&,
                                           std::stop_token stop) override {
        run("semantics", bundle, stop);
        return kNotes;
    }
    // Ends every call, running or to come: the tests' own end.
    void cancelAll() override {
        const std::lock_guard lock(m_mutex);
        m_cancelled = true;
        m_changed.notify_all();
    }

    // The calls of the recording named `name`, running or to come, end with their results.
    void finish(const std::string& name) {
        const std::lock_guard lock(m_mutex);
        m_finished.insert(name);
        m_changed.notify_all();
    }
    int started(const std::string& call) {
        const std::lock_guard lock(m_mutex);
        return m_started[call];
    }
    int stopped(const std::string& call) {
        const std::lock_guard lock(m_mutex);
        return m_stopped[call];
    }

  private:
    void run(const std::string& kind, const SessionBundle& bundle, const std::stop_token& stop) {
        const std::string name = bundle.url.filename().string();
        // Made before the lock is taken: a stop already asked runs it at once, on this thread.
        const std::stop_callback wake(stop, [this] {
            const std::lock_guard lock(m_mutex);
            m_changed.notify_all();
        });
        std::unique_lock lock(m_mutex);
        ++m_started[kind + " " + name];
        m_changed.wait_for(lock, std::chrono::seconds(30), [&] {
            return stop.stop_requested() || m_finished.contains(name) || m_cancelled;
        });
        if (m_finished.contains(name)) return;
        if (stop.stop_requested()) ++m_stopped[kind + " " + name];
        throw Cancelled{};
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<std::string, int> m_started;
    std::map<std::string, int> m_stopped;
    std::set<std::string> m_finished;
    bool m_cancelled = false;
};

// The part over endless engines, with a selection the test moves. The pool has one thread, as a
// loaded machine's might: an analysis still queued waits behind the running one.
class RecordingAnalysesSelectionTest : public ::testing::Test {
  protected:
    RecordingAnalysesSelectionTest() {
        RecordingAnalyses::Context context;
        context.selected = [this] { return selected; };
        context.musicSection = [] { return std::pair{0.0, 0.0}; };
        context.previewBasis = [] { return PreviewInputs{}; };
        part = std::make_unique<RecordingAnalyses>(
            RecordingAnalyses::Services{engines, std::make_shared<NoMusic>(),
                                        std::make_shared<BundleCache>(), writer, preview},
            std::move(context));
        QObject::connect(part.get(), &RecordingAnalyses::captionSaveFailed,
                         [this] { ++failuresSaid; });
        workPool()->setMaxThreadCount(1);
    }
    ~RecordingAnalysesSelectionTest() override {
        engines->cancelAll();
        workPool()->waitForDone(40000);
        part.reset();
        workPool()->setMaxThreadCount(threads);
    }

    // A recording with a narration, so that all three analyses run on it.
    fs::path recording(const std::string& name) {
        SessionBundle made{home.path() / name, testing::meta(name), {}};
        made.writeMetadata();
        replaceFile(made.narrationURL(), "RIFF");
        return made.url;
    }
    void select(const fs::path& bundle) {
        selected = bundle;
        part->analyzeSelected();
    }
    static bool waitUntil(const std::function<bool()>& done) {
        return mirvo::testing::waitUntil(done);
    }

    int argc = 0;
    QCoreApplication application{argc, nullptr};
    // The pool of this application object: each has its own.
    const int threads = workPool()->maxThreadCount();
    const mirvo::testing::TempDir home;
    FileWriter writer;
    CountingPreview preview;
    const std::shared_ptr<EndlessEngines> engines = std::make_shared<EndlessEngines>();
    std::optional<fs::path> selected;
    std::unique_ptr<RecordingAnalyses> part;
    int failuresSaid = 0;
};

TEST_F(RecordingAnalysesSelectionTest, LeavingARecordingStopsItsRunningAnalysisAndSkipsItsQueued) {
    const fs::path a = recording("a.mirvo");
    const fs::path b = recording("b.mirvo");
    select(a);
    ASSERT_TRUE(waitUntil([&] { return engines->started("framing a.mirvo") == 1; }));

    select(b);
    ASSERT_TRUE(waitUntil([&] {
        return engines->stopped("framing a.mirvo") == 1 && engines->started("framing b.mirvo") == 1;
    }));
    engines->finish("b.mirvo");
    ASSERT_TRUE(waitUntil([&] { return part->cachedSemantics(b).has_value(); }));
    EXPECT_EQ(part->cachedFramingHints(b), kHints);
    EXPECT_EQ(part->cachedTranscript(b), kTranscript);
    EXPECT_EQ(engines->started("transcript a.mirvo"), 0);
    EXPECT_EQ(engines->started("semantics a.mirvo"), 0);
    // Stopped is not failed: a failed analysis is cached empty, as found nothing, and never tried
    // again; a stopped one leaves no trace.
    EXPECT_EQ(part->cachedFramingHints(a), std::nullopt);
    EXPECT_EQ(part->cachedTranscript(a), std::nullopt);
    EXPECT_EQ(part->transcriptVersion(), 1);
    EXPECT_EQ(failuresSaid, 0);
}

TEST_F(RecordingAnalysesSelectionTest, SelectingALeftRecordingAgainAnalysesItAfresh) {
    const fs::path a = recording("a.mirvo");
    const fs::path b = recording("b.mirvo");
    select(a);
    ASSERT_TRUE(waitUntil([&] { return engines->started("framing a.mirvo") == 1; }));
    select(b);
    ASSERT_TRUE(waitUntil([&] { return engines->started("framing b.mirvo") == 1; }));

    select(a);
    ASSERT_TRUE(waitUntil([&] {
        return engines->stopped("framing b.mirvo") == 1 && engines->started("framing a.mirvo") == 2;
    }));
    engines->finish("a.mirvo");
    ASSERT_TRUE(waitUntil([&] { return part->cachedSemantics(a).has_value(); }));
    EXPECT_EQ(part->cachedFramingHints(a), kHints);
    EXPECT_EQ(part->cachedTranscript(a), kTranscript);
    EXPECT_EQ(engines->started("transcript a.mirvo"), 1);
    EXPECT_EQ(engines->started("transcript b.mirvo"), 0);
    EXPECT_EQ(part->cachedFramingHints(b), std::nullopt);
}

// Nothing selected is also a recording left.
TEST_F(RecordingAnalysesSelectionTest, ClearingTheSelectionStopsTheAnalysesOfTheRecordingLeft) {
    const fs::path a = recording("a.mirvo");
    select(a);
    ASSERT_TRUE(waitUntil([&] { return engines->started("framing a.mirvo") == 1; }));
    selected.reset();
    part->analyzeSelected();
    ASSERT_TRUE(waitUntil([&] { return engines->stopped("framing a.mirvo") == 1; }));
    ASSERT_TRUE(workPool()->waitForDone(20000));
    EXPECT_EQ(engines->started("transcript a.mirvo"), 0);
}

}  // namespace
}  // namespace mirvo::app
