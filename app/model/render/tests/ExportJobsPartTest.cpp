// The export part on its own, with a context that writes down what the part asks of the rest of
// the model: the order of those calls is the contract the facade implements.
#include <gtest/gtest.h>

#include <QString>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/model/library/BundleFiles.h"
#include "app/model/render/ExportJobs.h"
#include "app/model/tests/ModelFixture.h"
#include "core/FileIO.h"

namespace mirvo::app {
namespace {

namespace fs = std::filesystem;

// Writes a small file where the movie or the GIF goes.
struct QuietRender final : RenderEngine {
    void exportMovie(const SessionBundle&, const EditPlan&, const fs::path& destination,
                     const Progress&, std::stop_token) override {
        replaceFile(destination, "movie");
    }
    void makeGif(const fs::path&, const fs::path& gif, double, double) override {
        replaceFile(gif, "gif");
    }
};

class ExportJobsPartTest : public testing::ModelFixture {
  protected:
    ExportJobs::Context context() {
        ExportJobs::Context c;
        c.selected = [this]() -> const std::optional<fs::path>& {
            asked.push_back("selected");
            return selected;
        };
        c.selectedItem = [] { return std::optional<SessionItem>(); };
        c.settings = [this]() -> const AppSettings& { return settings; };
        c.renderStale = [] { return true; };
        c.clearRenderStale = [this] { asked.push_back("clearRenderStale"); };
        c.phase = [this] { return phase; };
        c.setPhase = [this](ExportJobs::Phase to, double) {
            phase = to;
            asked.push_back(to == ExportJobs::Phase::idle ? "setPhase idle" : "setPhase job");
        };
        c.setErrorMessage = [this](std::optional<QString> message) {
            asked.push_back(message ? "error " + message->toStdString() : "clear error");
        };
        c.setToast = [this](std::optional<QString> message, std::optional<fs::path>) {
            asked.push_back("toast " + message.value_or(QString()).toStdString());
        };
        c.toastFile = [this]() -> const std::optional<fs::path>& { return toastFile; };
        c.saveOverrides = [this](const fs::path&) { asked.push_back("saveOverrides"); };
        c.renderInputs = [this](const fs::path&) {
            asked.push_back("renderInputs");
            return ExportJobs::RenderInputs{.analyses =
                                                std::make_shared<testing::CountingEngines>(calls)};
        };
        c.setFocusMoments = [this](std::vector<FocusMoment>) {
            asked.push_back("setFocusMoments");
        };
        c.refreshLibrary = [this] { asked.push_back("refreshLibrary"); };
        return c;
    }

    // A recording with a click, which the render plans and writes the movie of.
    fs::path makeRecording() {
        SessionBundle made{dir.path() / "part.mirvo", testing::meta("Part"), {}};
        InputEvent click{2, EventKind::click, {900, 500}};
        click.button = 0;
        made.events = {{1.5, EventKind::move, {900, 500}}, click};
        made.writeMetadata();
        return made.url;
    }

    const fs::path recording = makeRecording();
    std::optional<fs::path> selected = recording;
    AppSettings settings;
    ExportJobs::Phase phase = ExportJobs::Phase::idle;
    std::optional<fs::path> toastFile;
    std::vector<std::string> asked;
};

TEST_F(ExportJobsPartTest, ARenderSavesTheOverridesBeforeItTakesItsInputsAndEndsInTheFacadesOrder) {
    const fs::path elsewhere = dir.path() / "elsewhere.mp4";
    const struct {
        const char* label;
        std::optional<fs::path> to;
        bool reselect;  // another recording is selected before the render ends
        std::vector<std::string> end;
    } cases[] = {
        {"to the default file",
         std::nullopt,
         false,
         {"selected", "setFocusMoments", "setPhase idle", "clearRenderStale", "refreshLibrary",
          "toast Video exported"}},
        {"to a chosen file",
         elsewhere,
         false,
         {"selected", "setFocusMoments", "setPhase idle", "refreshLibrary",
          "toast Video exported"}},
        {"after another selection",
         std::nullopt,
         true,
         {"selected", "setPhase idle", "refreshLibrary", "toast Video exported"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        selected = recording;
        asked.clear();
        ExportJobs jobs(context(), nullptr, std::make_shared<QuietRender>());
        jobs.render(c.to);
        EXPECT_EQ(asked, (std::vector<std::string>{"selected", "setPhase job", "clear error",
                                                   "saveOverrides", "renderInputs"}));
        EXPECT_EQ(jobs.jobBundle(), recording);
        if (c.reselect) selected = dir.path() / "other.mirvo";
        asked.clear();
        settle();
        EXPECT_EQ(asked, c.end);
        EXPECT_EQ(jobs.renderGeneration(), 1);
        EXPECT_TRUE(fileExists(c.to.value_or(defaultExportFile(recording))));
    }
}

TEST_F(ExportJobsPartTest, NoJobStartsWhileTheFacadesPhaseIsATakes) {
    replaceFile(defaultExportFile(recording), "movie");
    phase = ExportJobs::Phase::take;
    ExportJobs jobs(context(), nullptr, std::make_shared<QuietRender>());
    jobs.render();
    jobs.exportGIF(std::nullopt, false);
    settle();
    EXPECT_EQ(phase, ExportJobs::Phase::take);
    EXPECT_FALSE(jobs.jobBundle());
    EXPECT_FALSE(fileExists(fs::path(defaultExportFile(recording)).replace_extension(".gif")));
}

TEST_F(ExportJobsPartTest, ClosedResultsTouchNothingOfTheModel) {
    ExportJobs jobs(context(), nullptr, std::make_shared<QuietRender>());
    jobs.render();
    jobs.closeResults();
    asked.clear();
    settle();
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(jobs.renderGeneration(), 0);
}

}  // namespace
}  // namespace mirvo::app
