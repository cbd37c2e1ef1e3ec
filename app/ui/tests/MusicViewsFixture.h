#pragma once
// A model for the music views' tests: temporary data and sessions folders, the fake clock, one
// recording selected, and music "files" that hold their length in seconds as text, read by a
// fake in place of the audio decoder.
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QThreadPool>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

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

class TextLengthMusic final : public MusicAnalysis {
  public:
    double duration(const std::filesystem::path& file) const override {
        try {
            return std::stod(readFile(file));
        } catch (const std::exception&) {
            return 0;
        }
    }
    BeatGrid beatGrid(const std::filesystem::path&) const override {
        throw std::runtime_error("no beat in a text file");
    }
};

class MusicViewsFixture : public ::testing::Test {
  protected:
    MusicViewsFixture() {
        std::filesystem::create_directories(dir.path() / "sessions");
        model = std::make_unique<AppModel>(
            AppServices{clock, writer,
                        std::make_unique<UserDefaults>(
                            QString::fromStdString((dir.path() / "Mirvo.conf").string())),
                        nullptr, nullptr, nullptr, nullptr,
                        std::make_unique<platform::FakePermissionProbe>(), nullptr,
                        std::make_shared<TextLengthMusic>()},
            dir.path() / "sessions");
        model->selectSession(recording);
    }
    ~MusicViewsFixture() override {
        model.reset();
        workPool()->waitForDone();
    }

    // A "music file" outside the recording, `seconds` long to the fake reader.
    std::filesystem::path musicFile(const std::string& name, double seconds) {
        const std::filesystem::path file = dir.path() / name;
        replaceFile(file, std::to_string(seconds));
        return file;
    }

    // Lets the pool's tasks finish (bounded) and runs what they queued, and what that started in
    // turn (a copied track's length).
    void settle() {
        for (int round = 0; round < 3; ++round) {
            ASSERT_TRUE(workPool()->waitForDone(20'000));
            QCoreApplication::sendPostedEvents();
        }
    }

    const mirvo::testing::TempDir dir;
    const mirvo::testing::ScopedEnv dataHome{"XDG_DATA_HOME", (dir.path() / "data").string()};
    const std::filesystem::path recording = makeBundle(dir.path(), "A.mirvo", meta("T"));
    FakeClock clock;
    FileWriter writer;
    std::unique_ptr<AppModel> model;  // last: goes first
};

}  // namespace mirvo::app::testing
