#pragma once
// A model for the tray's tests, with a take that records nothing: its folder appears when it
// starts and its meta.json when it stops, as capture's do. Plenty of free space, one 1920×1080
// screen, every grant given unless the test takes one back through `probe`.
#include <QCoreApplication>
#include <QThreadPool>
#include <filesystem>
#include <memory>
#include <vector>

#include "app/model/AppModel.h"
#include "app/model/system/WorkPool.h"
#include "app/model/tests/FakeClock.h"
#include "app/model/tests/ProbedModel.h"
#include "app/model/tests/TestBundles.h"
#include "core/FileIO.h"
#include "core/tests/ScopedEnv.h"
#include "core/tests/TempDir.h"
#include "platform/FakePermissionProbe.h"

namespace mirvo::app::testing {

struct TrayTestTake final : Take {
    explicit TrayTestTake(std::filesystem::path bundle) : bundle(std::move(bundle)) {}
    void start() override { std::filesystem::create_directories(bundle); }
    void stop() override {
        replaceFile(bundle / "meta.json", SessionBundle::encodeMeta(meta("Take")));
    }
    std::int64_t frameCount() const override { return 100; }
    std::int64_t droppedFrameCount() const override { return 0; }
    std::filesystem::path bundle;
};

struct TrayTestCapture final : CaptureService {
    std::unique_ptr<Take> makeTake(const std::filesystem::path& bundle, TakeSettings) override {
        bundles.push_back(bundle);
        return std::make_unique<TrayTestTake>(bundle);
    }
    std::int64_t freeBytes(const std::filesystem::path&) override { return 100'000'000'000; }
    std::vector<QRect> screens() override { return {{0, 0, 1920, 1080}}; }
    std::optional<QRect> screenFor(const capture::CaptureTarget&) override {
        return QRect(0, 0, 1920, 1080);
    }
    std::vector<std::filesystem::path>& bundles;
    explicit TrayTestCapture(std::vector<std::filesystem::path>& bundles) : bundles(bundles) {}
};

struct TrayTestModel {
    TrayTestModel() {
        std::filesystem::create_directories(sessions);
        model = probedModel(clock, writer, dir.path(), sessions, probe,
                            std::make_unique<TrayTestCapture>(bundles));
        AppSettings settings = model->settingsStore().settings();
        settings.countdownSeconds = 3;
        model->settingsStore().setSettings(settings);
    }
    ~TrayTestModel() {
        model.reset();
        workPool()->waitForDone();
    }
    // Runs the pool's take tasks and what they queued back, until the phase is `kind`.
    bool settleInto(AppModel::Phase::Kind kind) {
        for (int i = 0; i < 5 && model->status().phase().kind != kind; ++i) {
            workPool()->waitForDone(20'000);
            QCoreApplication::sendPostedEvents();
        }
        return model->status().phase().kind == kind;
    }

    const mirvo::testing::TempDir dir;
    // settings.json goes here, not into the user's folder.
    const mirvo::testing::ScopedEnv dataHome{"XDG_DATA_HOME", (dir.path() / "data").string()};
    const std::filesystem::path sessions = dir.path() / "sessions";
    FakeClock clock;
    FileWriter writer;
    std::vector<std::filesystem::path> bundles;
    platform::FakePermissionProbe* probe = nullptr;
    std::unique_ptr<AppModel> model;
};

}  // namespace mirvo::app::testing
