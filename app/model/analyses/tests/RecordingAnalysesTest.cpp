#include "app/model/analyses/RecordingAnalyses.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QThreadPool>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "app/model/AppServices.h"
#include "app/model/analyses/AnalysisEngines.h"
#include "app/model/analyses/MusicAnalysis.h"
#include "app/model/library/BundleCache.h"
#include "app/model/render/FileWriter.h"
#include "app/model/tests/TestBundles.h"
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
        ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(20000)) << c.name;
        QCoreApplication::processEvents();

        EXPECT_EQ(part.cachedFramingHints(bundle), c.close ? std::nullopt : std::optional(kHints))
            << c.name;
        EXPECT_EQ(preview.updates, c.close ? 0 : 1) << c.name;
    }
}

}  // namespace
}  // namespace mirvo::app
