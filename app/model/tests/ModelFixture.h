#pragma once
// A model for the tests of its operations on the selected recording: a temporary data folder and
// an empty sessions folder of its own, the fake clock, a file writer that writes for real and
// remembers its writes, fakes that count the preview pushes and the transcriptions run (and find
// nothing else), and a Qt application for the results that pool tasks queue back.
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QThreadPool>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/model/AppModel.h"
#include "app/model/system/WorkPool.h"
#include "app/model/tests/FakeClock.h"
#include "app/model/tests/ProbedModel.h"
#include "app/model/tests/TestBundles.h"
#include "core/FileIO.h"
#include "core/tests/TempDir.h"
#include "platform/FakePermissionProbe.h"

namespace mirvo::app::testing {

struct CountedCalls {
    int previewPushes = 0;
    std::optional<PreviewInputs> lastPush;
    std::atomic<int> transcriptions = 0;  // counted on pool threads
};

struct CountingFeed final : PreviewFeed {
    explicit CountingFeed(CountedCalls& calls) : calls(calls) {}
    void update(const PreviewInputs& inputs) override {
        ++calls.previewPushes;
        calls.lastPush = inputs;
    }
    void load(const std::optional<std::filesystem::path>&) override {}
    CountedCalls& calls;
};

// Hears nothing in any narration; the fixture waits for its tasks before `calls` goes.
struct CountingEngines final : AnalysisEngines {
    explicit CountingEngines(CountedCalls& calls) : calls(calls) {}
    std::vector<FramingHint> framingHints(const SessionBundle&, std::stop_token) override {
        return {};
    }
    std::vector<TranscriptSegment> transcript(const SessionBundle&, std::stop_token) override {
        ++calls.transcriptions;
        return {};
    }
    std::optional<SemanticNotes> semantics(const SessionBundle&,
                                           const std::vector<TranscriptSegment>&,
                                           std::stop_token) override {
        return std::nullopt;
    }
    CountedCalls& calls;
};

class ModelFixture : public ::testing::Test {
  protected:
    ModelFixture() {
        if (const char* old = std::getenv("XDG_DATA_HOME")) oldDataHome = old;
        ::setenv("XDG_DATA_HOME", (dir.path() / "data").c_str(), 1);
        std::filesystem::create_directories(dir.path() / "sessions");
    }
    ~ModelFixture() override {
        model.reset();
        // Tasks of this test must not run on into the next one.
        workPool()->waitForDone();
        if (oldDataHome)
            ::setenv("XDG_DATA_HOME", oldDataHome->c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
    }

    // A model with nothing selected unless the sessions folder holds recordings; `music` null
    // reads music with the platform's decoder, `share` null shares nothing.
    AppModel& start(std::shared_ptr<MusicAnalysis> music = nullptr,
                    std::unique_ptr<DesktopShare> share = nullptr) {
        AppServices services = fixtureServices();
        services.music = std::move(music);
        services.share = std::move(share);
        return start(std::move(services));
    }
    AppModel& start(AppServices services) {
        model = std::make_unique<AppModel>(std::move(services), dir.path() / "sessions");
        return *model;
    }
    // The services of start(): this fixture's clock, writer, user defaults, counting fakes and
    // permissions; stand-ins for the rest.
    AppServices fixtureServices() {
        return AppServices{.clock = clock,
                           .fileWriter = writer,
                           .userDefaults = std::make_unique<UserDefaults>(
                               QString::fromStdString((dir.path() / "Mirvo.conf").string())),
                           .preview = std::make_unique<CountingFeed>(calls),
                           .hotkeys = nullptr,
                           .updates = nullptr,
                           .permissionProbe = std::make_unique<platform::FakePermissionProbe>(),
                           .analysisEngines = std::make_unique<CountingEngines>(calls)};
    }

    // A recording outside the sessions folder, so that only the test selects it.
    std::filesystem::path bundle(const std::string& name, const SessionMeta& m = meta("T")) {
        return makeBundle(dir.path(), name, m);
    }

    // Lets the pool's tasks and the library's scans finish (bounded) and runs what they queued
    // for the model.
    void settle() {
        ASSERT_TRUE(workPool()->waitForDone(20'000));
        QCoreApplication::sendPostedEvents();
        if (model) waitForLibrary(*model);
    }

    std::vector<std::string> writesOf(const std::filesystem::path& file) {
        writer.flush();
        const std::lock_guard lock(mutex);
        std::vector<std::string> found;
        for (const auto& [path, bytes] : writes)
            if (path == file) found.push_back(bytes);
        return found;
    }

    int argc = 1;
    char name[16] = "mirvo_app_tests";
    char* argv[1] = {name};
    QCoreApplication app{argc, argv};
    std::optional<std::string> oldDataHome;
    const mirvo::testing::TempDir dir;
    FakeClock clock;
    std::mutex mutex;
    std::vector<std::pair<std::filesystem::path, std::string>> writes;
    FileWriter writer{{}, [this](const std::filesystem::path& file, std::string_view bytes) {
                          replaceFile(file, bytes);
                          const std::lock_guard lock(mutex);
                          writes.emplace_back(file, std::string(bytes));
                      }};
    CountedCalls calls;
    std::unique_ptr<AppModel> model;  // last: goes first
};

}  // namespace mirvo::app::testing
