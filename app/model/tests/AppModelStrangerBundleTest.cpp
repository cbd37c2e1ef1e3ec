// A recording received from someone else, whose side files are symbolic links leading out of it
// (to the user's documents, dangling, through a chain): start-up selects it and analyses it, the
// user edits, exports and renames it. Each of these writes into the bundle, never where its links
// lead: every file outside it stays byte for byte as it was.
#include <gtest/gtest.h>
#include <QGuiApplication>
#include <QThreadPool>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/model/AppModel.h"
#include "app/model/analyses/OnDeviceAnalyses.h"
#include "app/model/render/FileWriter.h"
#include "app/model/system/WorkPool.h"
#include "app/model/tests/ModelFixture.h"
#include "core/FileIO.h"
#include "core/tests/FilesBelow.h"
#include "core/tests/ScopedEnv.h"
#include "intelligence/LocalModelServer.h"
#include "intelligence/SemanticAnalyzer.h"
#include "intelligence/tests/FakeModelServer.h"
#include "render/tests/fixtures/SyntheticBundle.h"

namespace mirvo::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// This computer's framing and transcript; the semantic read from a stand-in model server, which
// answers as a real one would, so that its cache is written too.
class ComputersAnalyses final : public AnalysisEngines {
  public:
    ComputersAnalyses() {
        m_server.health(200);
        m_server.chat(R"({"heroIndex":0,"chapters":[{"startIndex":0,"title":"Signing up"}]})");
    }
    std::vector<FramingHint> framingHints(const SessionBundle& bundle,
                                          std::stop_token stop) override {
        return m_device.framingHints(bundle, std::move(stop));
    }
    std::vector<TranscriptSegment> transcript(const SessionBundle& bundle,
                                              std::stop_token stop) override {
        return m_device.transcript(bundle, std::move(stop));
    }
    std::optional<SemanticNotes> semantics(const SessionBundle& bundle,
                                           const std::vector<TranscriptSegment>& transcript,
                                           std::stop_token stop) override {
        LocalModelServer model(m_server.address(), {1s, 5s}, std::move(stop));
        return SemanticAnalyzer::loadOrAnalyze(model, bundle.url, bundle.meta, bundle.events,
                                               transcript);
    }
    void cancelAll() override { m_device.cancelAll(); }

  private:
    OnDeviceAnalyses m_device;
    mirvo::testing::FakeModelServer m_server;
};

// The model on a temporary data folder and sessions folder, with the fake clock and the writer
// the application itself uses. A Qt application with fonts, for the captions the export draws.
class AppModelStrangerBundleTest : public ::testing::Test {
  protected:
    AppModelStrangerBundleTest() {
        fs::create_directories(documents);
        replaceFile(documents / "letter.txt", "the user's letter");
        replaceFile(documents / "notes.txt", "the user's notes");
        replaceFile(documents / "report.txt", "the user's report");
        fs::create_symlink("report.txt", documents / "latest.txt");

        mirvo::testing::BundleSpec spec = mirvo::testing::tinyBundleSpec();
        spec.duration = 2;
        spec.narration = true;
        SessionBundle received = mirvo::testing::writeSyntheticBundle(bundle, spec);
        // A click on nothing the accessibility tree knew, which the framing analysis looks at.
        InputEvent click{0.5, EventKind::click, {40, 30}};
        click.button = 0;
        received.events.insert(received.events.begin(), click);
        received.writeMetadata();
    }
    ~AppModelStrangerBundleTest() override {
        model.reset();
        workPool()->waitForDone();
    }

    // Puts each link of the received bundle back in place of whatever a write left there.
    void placeLinks() {
        const std::pair<const char*, fs::path> links[] = {
            {"framing.json", documents / "letter.txt"},
            {"transcript.json", "../../documents/notes.txt"},
            {"semantics.json", documents / "latest.txt"},
            {"overrides.json", "hop.json"},
            {"hop.json", documents / "report.txt"},
            {"editplan.json", documents / "plan.json"},
            {"copy.json", documents / "notes.txt"},
            {"proxy.mp4", documents / "movie.mp4"},
            {"music-credit.txt", documents / "credit.txt"},
        };
        for (const auto& [name, target] : links) {
            std::error_code ignored;
            fs::remove(bundle / name, ignored);
            fs::create_symlink(target, bundle / name);
        }
    }

    AppModel& start() {
        AppServices services{.clock = clock,
                             .fileWriter = writer,
                             .userDefaults = std::make_unique<UserDefaults>(
                                 QString::fromStdString((dir.path() / "Mirvo.conf").string())),
                             .preview = std::make_unique<testing::CountingFeed>(calls),
                             .hotkeys = nullptr,
                             .updates = nullptr,
                             .permissionProbe = std::make_unique<platform::FakePermissionProbe>(),
                             .analysisEngines = std::make_unique<ComputersAnalyses>()};
        model = std::make_unique<AppModel>(std::move(services), sessions);
        return *model;
    }

    // Runs what the last step started (analyses, a render) to its end and writes what it saved.
    void finish() {
        for (int round = 0; round < 4; ++round) {
            ASSERT_TRUE(workPool()->waitForDone(60'000));
            QCoreApplication::sendPostedEvents();
            if (model) testing::waitForLibrary(*model);
        }
        writer.flush();
    }

    int argc = 1;
    char name[16] = "mirvo_app_tests";
    char* argv[1] = {name};
    QGuiApplication app{argc, argv};
    const mirvo::testing::TempDir dir;
    const mirvo::testing::ScopedEnv dataHome{"XDG_DATA_HOME", (dir.path() / "data").string()};
    const fs::path documents = dir.path() / "documents";
    const fs::path sessions = dir.path() / "sessions";
    const fs::path bundle = sessions / "Received.mirvo";
    testing::FakeClock clock;
    testing::CountedCalls calls;
    FileWriter writer;                // the application's own: real writes, no stand-in
    std::unique_ptr<AppModel> model;  // last: goes first
};

TEST_F(AppModelStrangerBundleTest, NoWriteIntoTheRecordingReachesWhereItsLinksLead) {
    const auto documentsBefore = mirvo::testing::filesBelow(documents);
    const auto expectOutsideUntouched = [&](const char* step) {
        EXPECT_EQ(mirvo::testing::filesBelow(documents), documentsBefore) << step;
        std::set<std::string> beside;
        for (const auto& entry : fs::directory_iterator(sessions))
            beside.insert(entry.path().filename().string());
        // The export is the one file made beside the recording.
        EXPECT_TRUE(beside == std::set<std::string>{"Received.mirvo"} ||
                    beside == (std::set<std::string>{"Received.mirvo", "Received.mp4"}))
            << step;
    };

    placeLinks();
    AppModel& m = start();
    ASSERT_EQ(m.recordings().selected(), bundle);
    finish();
    // The analyses ran and kept their caches, inside the bundle.
    for (const char* cache : {"framing.json", "transcript.json", "semantics.json"})
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(bundle / cache))) << cache;
    expectOutsideUntouched("start-up");

    placeLinks();
    m.editSession().setTrimStart(0.2);
    m.analyses().updateTranscript({{0.3, 1.2, "Signing up"}});
    clock.advance(1);  // the delayed save of the edit
    finish();
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(bundle / "overrides.json")));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(bundle / "transcript.json")));
    EXPECT_FALSE(m.status().errorMessage()) << m.status().errorMessage()->toStdString();
    expectOutsideUntouched("edit");

    placeLinks();
    m.exportJobs().render();
    finish();
    ASSERT_FALSE(m.status().errorMessage()) << m.status().errorMessage()->toStdString();
    EXPECT_TRUE(fs::is_regular_file(sessions / "Received.mp4"));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(bundle / "editplan.json")));
    expectOutsideUntouched("export");

    placeLinks();
    ASSERT_TRUE(m.recordings().selectedItem());
    m.renameSession(*m.recordings().selectedItem(), QStringLiteral("From a friend"));
    finish();
    EXPECT_FALSE(m.status().errorMessage()) << m.status().errorMessage()->toStdString();
    ASSERT_TRUE(m.recordings().selectedItem());
    EXPECT_EQ(m.recordings().selectedItem()->name, QStringLiteral("From a friend"));
    expectOutsideUntouched("rename");
}

}  // namespace
}  // namespace mirvo::app
