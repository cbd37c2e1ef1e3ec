#include "app/model/analyses/OnDeviceAnalyses.h"

#include <gtest/gtest.h>
#include <filesystem>
#include <stop_token>

#include "app/model/tests/TestBundles.h"
#include "core/Cancelled.h"
#include "core/FileIO.h"
#include "core/tests/TempDir.h"
#include "intelligence/FrameAnalyzer.h"
#include "intelligence/NarrationTranscriber.h"

namespace mirvo::app {
namespace {

namespace fs = std::filesystem;

// A recording whose framing and transcription both have work to do, and whose every outcome but
// a stop is a cache file: a click without an element to frame it, in a movie that cannot be read,
// and a narration that cannot be decoded.
SessionBundle unanalysedRecording(const fs::path& folder) {
    InputEvent click;
    click.t = 1.0;
    click.kind = EventKind::click;
    click.pos = {400, 300};
    SessionBundle bundle{folder / "a.mirvo", testing::meta("a"), {click}};
    fs::create_directories(bundle.url);
    replaceFile(bundle.narrationURL(), "RIFF");
    return bundle;
}

TEST(OnDeviceAnalysesTest, AStoppedAnalysisEndsWithoutWritingItsCache) {
    const struct {
        const char* name;
        bool byCall;  // else by quitting
    } stops[] = {{"the call's own stop", true}, {"quitting", false}};
    for (const auto& stop : stops) {
        const mirvo::testing::TempDir home;
        const SessionBundle bundle = unanalysedRecording(home.path());
        OnDeviceAnalyses engines;
        std::stop_source call;
        if (stop.byCall)
            call.request_stop();
        else
            engines.cancelAll();

        EXPECT_THROW(engines.framingHints(bundle, call.get_token()), Cancelled) << stop.name;
        EXPECT_THROW(engines.transcript(bundle, call.get_token()), Cancelled) << stop.name;
        EXPECT_FALSE(fs::exists(FrameAnalyzer::cacheURL(bundle.url))) << stop.name;
        EXPECT_FALSE(fs::exists(NarrationTranscriber::cacheURL(bundle.url))) << stop.name;
    }

    // Unstopped, the same calls write both files: the stop is what kept them away.
    const mirvo::testing::TempDir home;
    const SessionBundle bundle = unanalysedRecording(home.path());
    OnDeviceAnalyses engines;
    EXPECT_NO_THROW(engines.framingHints(bundle, {}));
    EXPECT_NO_THROW(engines.transcript(bundle, {}));
    EXPECT_TRUE(fs::exists(FrameAnalyzer::cacheURL(bundle.url)));
    EXPECT_TRUE(fs::exists(NarrationTranscriber::cacheURL(bundle.url)));
}

}  // namespace
}  // namespace mirvo::app
