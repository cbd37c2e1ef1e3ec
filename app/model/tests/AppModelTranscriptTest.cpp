#include <gtest/gtest.h>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "app/model/AppModel.h"
#include "app/model/edit/SavedOverrides.h"
#include "app/model/tests/ModelFixture.h"
#include "core/FileIO.h"
#include "core/Json.h"
#include "intelligence/NarrationTranscriber.h"

namespace mirvo::app {
namespace {

namespace fs = std::filesystem;

class AppModelTranscriptTest : public testing::ModelFixture {};

const std::vector<TranscriptSegment> kLines = {
    {0.5, 2.0, "Open the settings"}, {2.5, 4.0, "and pick a theme"}, {5.0, 6.5, "Done"}};

TEST_F(AppModelTranscriptTest, EditIsCachedCountedWrittenAndMarksTheRender) {
    const fs::path a = bundle("a.mirvo");
    AppModel& m = start();
    m.selectSession(a);
    int versionSignals = 0;
    QObject::connect(&m.analyses(), &RecordingAnalyses::transcriptVersionChanged,
                     [&] { ++versionSignals; });
    const int pushes = calls.previewPushes;

    std::vector<TranscriptSegment> edited = kLines;
    edited[1].text = "and choose a theme";
    m.analyses().updateTranscript(edited);
    // A line emptied by the user stays, with its times.
    edited[2].text = "";
    m.analyses().updateTranscript(edited);

    EXPECT_EQ(m.analyses().currentTranscript(), edited);
    EXPECT_EQ(m.analyses().transcriptVersion(), 2);
    EXPECT_EQ(versionSignals, 2);
    EXPECT_TRUE(m.status().renderStale());
    EXPECT_EQ(calls.previewPushes, pushes + 2);
    const auto written = writesOf(a / "transcript.json");
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(written.back(), json::encode(edited));
    EXPECT_EQ(json::Json::parse(written.back())[2],
              json::Json::parse(R"({"end": 6.5, "start": 5.0, "text": ""})"));
    EXPECT_LT(written.back().find("\"end\""), written.back().find("\"start\""));
    // The edit is what the transcriber's cache gives a later launch.
    replaceFile(a / "narration.wav", "");
    EXPECT_EQ(NarrationTranscriber::loadOrTranscribe(a, {}), edited);
    // The overrides save is rescheduled as for any edit.
    clock.advance(1);
    EXPECT_EQ(writesOf(overridesFile(a)).size(), 1u);

    // The transcript belongs to its recording.
    m.selectSession(bundle("b.mirvo"));
    EXPECT_TRUE(m.analyses().currentTranscript().empty());
    m.selectSession(a);
    EXPECT_EQ(m.analyses().currentTranscript(), edited);
}

TEST_F(AppModelTranscriptTest, EditThatCannotBeWrittenStaysInMemory) {
    const fs::path a = bundle("a.mirvo");
    replaceFile(a / "transcript.json", json::encode(kLines));
    AppModel& m = start();
    m.selectSession(a);
    std::vector<TranscriptSegment> broken = kLines;
    broken[0].end = std::numeric_limits<double>::quiet_NaN();
    m.analyses().updateTranscript(broken);
    ASSERT_EQ(m.analyses().currentTranscript().size(), 3u);
    EXPECT_TRUE(std::isnan(m.analyses().currentTranscript()[0].end));
    EXPECT_EQ(m.analyses().transcriptVersion(), 1);
    EXPECT_TRUE(m.status().renderStale());
    EXPECT_TRUE(writesOf(a / "transcript.json").empty());
    EXPECT_EQ(readFile(a / "transcript.json"), json::encode(kLines));
    ASSERT_TRUE(m.status().errorMessage());
    EXPECT_TRUE(m.status().errorMessage()->startsWith("Could not save captions: "))
        << m.status().errorMessage()->toStdString();
}

TEST_F(AppModelTranscriptTest, AFailedWriteIsSaidAndTheEditStays) {
    const fs::path a = bundle("a.mirvo");
    // A folder where the file should go: no write can replace it.
    fs::create_directories(a / "transcript.json");
    AppModel& m = start();
    m.selectSession(a);
    std::vector<TranscriptSegment> edited = kLines;
    edited[0].text = "Open the preferences";
    m.analyses().updateTranscript(edited);
    EXPECT_FALSE(m.status().errorMessage());  // the write has not run yet
    writer.flush();
    QCoreApplication::sendPostedEvents();

    ASSERT_TRUE(m.status().errorMessage());
    EXPECT_TRUE(m.status().errorMessage()->startsWith("Could not save captions: "))
        << m.status().errorMessage()->toStdString();
    EXPECT_GT(m.status().errorMessage()->size(), QString("Could not save captions: ").size());
    EXPECT_EQ(m.analyses().currentTranscript(), edited);
    EXPECT_EQ(m.analyses().transcriptVersion(), 1);
    EXPECT_TRUE(m.status().renderStale());

    // A write that succeeds afterwards says nothing new.
    m.status().setErrorMessage(std::nullopt);
    fs::remove(a / "transcript.json");
    m.analyses().updateTranscript(kLines);
    writer.flush();
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(m.status().errorMessage());
    EXPECT_EQ(readFile(a / "transcript.json"), json::encode(kLines));
}

TEST_F(AppModelTranscriptTest, TranscribingAgainForgetsTheTranscriptAndTranscribesAnew) {
    // Narrated recordings the model can load on its pool threads.
    const auto narrated = [this](const std::string& name) {
        const fs::path b = bundle(name);
        replaceFile(b / "events.jsonl", "");
        replaceFile(b / "narration.wav", "");
        return b;
    };
    const fs::path a = narrated("a.mirvo");
    const fs::path b = narrated("b.mirvo");
    replaceFile(b / "transcript.json", json::encode(kLines));
    AppModel& m = start();
    m.selectSession(a);
    settle();  // the selection's own transcription
    // Right after an edit, whose write may still be queued: the file must not come back.
    m.analyses().updateTranscript(kLines);
    const int transcriptions = calls.transcriptions;
    const int version = m.analyses().transcriptVersion();
    m.analyses().retranscribe();
    writer.flush();
    EXPECT_FALSE(fs::exists(a / "transcript.json"));
    EXPECT_TRUE(m.analyses().currentTranscript().empty());
    EXPECT_FALSE(m.analyses().cachedTranscript(a));
    EXPECT_EQ(m.analyses().transcriptVersion(), version + 1);
    // The new transcript (nothing heard) is stored and counted once it comes back.
    settle();
    EXPECT_EQ(calls.transcriptions, transcriptions + 1);
    EXPECT_EQ(m.analyses().cachedTranscript(a), std::vector<TranscriptSegment>{});
    EXPECT_EQ(m.analyses().transcriptVersion(), version + 2);

    // A recording whose file is not cached yet loses the file; once nothing is left, asking
    // again says nothing.
    m.selectSession(b);
    m.analyses().retranscribe();
    EXPECT_FALSE(fs::exists(b / "transcript.json"));
    m.analyses().retranscribe();
    EXPECT_FALSE(m.status().errorMessage());
    EXPECT_TRUE(m.analyses().currentTranscript().empty());
    settle();
    EXPECT_EQ(m.analyses().cachedTranscript(b), std::vector<TranscriptSegment>{});
}

TEST_F(AppModelTranscriptTest, WithoutARecordingNothingHappens) {
    AppModel& m = start();
    m.analyses().updateTranscript(kLines);
    m.analyses().retranscribe();
    settle();
    EXPECT_TRUE(m.analyses().currentTranscript().empty());
    EXPECT_EQ(m.analyses().transcriptVersion(), 0);
    EXPECT_EQ(calls.transcriptions, 0);
    EXPECT_FALSE(m.status().renderStale());
    writer.flush();
    EXPECT_TRUE(writes.empty());
}

TEST_F(AppModelTranscriptTest, CaptionsOffBlankOnlyThePlannersCopy) {
    const fs::path a = bundle("a.mirvo");
    AppModel& m = start();
    m.selectSession(a);
    m.analyses().updateTranscript(kLines);
    AppSettings settings = m.settingsStore().settings();
    settings.showCaptions = false;
    m.settingsStore().setSettings(settings);
    EXPECT_EQ(m.analyses().currentTranscript(), kLines);
    const auto planned = m.currentNarration().transcript;
    ASSERT_EQ(planned.size(), 3u);
    for (std::size_t i = 0; i < planned.size(); ++i) {
        EXPECT_EQ(planned[i].start, kLines[i].start);
        EXPECT_EQ(planned[i].end, kLines[i].end);
        EXPECT_EQ(planned[i].text, "");
    }
}

}  // namespace
}  // namespace mirvo::app
