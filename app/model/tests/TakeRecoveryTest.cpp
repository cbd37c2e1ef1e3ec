#include "app/model/TakeRecovery.h"

#include <gtest/gtest.h>
#include <QColor>
#include <QImage>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/model/tests/CutOffTakes.h"
#include "app/model/tests/ModelFixture.h"
#include "core/FileIO.h"
#include "core/SessionBundle.h"
#include "platform/media/VideoDecoder.h"

namespace mirvo::app {
namespace {

namespace fs = std::filesystem;

constexpr int kWidth = testing::kTakeWidth, kHeight = testing::kTakeHeight;
constexpr double kFps = testing::kTakeFps;
using testing::writeJournal;
using testing::writeMaster;

double lastPictureTime(const fs::path& movie) {
    platform::VideoDecoder decoder(movie);
    double last = -1;
    while (auto frame = decoder.next()) last = frame->time;
    return last;
}

InputEvent event(double t, EventKind kind, double x) {
    InputEvent e;
    e.t = t;
    e.kind = kind;
    e.pos = {x, 10};
    if (kind == EventKind::click) e.button = 0;
    if (kind == EventKind::keyDown) e.key = "Ctrl+S";
    return e;
}

// Every file of a folder with its bytes.
std::map<std::string, std::string> contents(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        files[entry.path().filename().string()] = readFile(entry.path());
    return files;
}

class TakeRecoveryTest : public testing::ModelFixture {
  protected:
    fs::path sessions() const { return dir.path() / "sessions"; }

    // No model and an empty sessions folder, for the next case of a table.
    void restart() {
        model.reset();
        QThreadPool::globalInstance()->waitForDone();
        fs::remove_all(sessions());
        fs::create_directories(sessions());
    }

    // A bundle in the sessions folder with a master of `pictures` pictures and a journal.
    fs::path cutOffTake(const std::string& name, int pictures = 90, bool finished = false) {
        const fs::path bundle = sessions() / name;
        fs::create_directories(bundle);
        writeMaster(bundle / "screen.mov", pictures, finished);
        writeJournal(bundle / "events.jsonl", journalled);
        return bundle;
    }

    // In the journal's order, which is the time order a take appends in; the last lies after
    // every picture that can survive.
    const std::vector<InputEvent> journalled = {
        event(0.2, EventKind::move, 1), event(0.5, EventKind::click, 2),
        event(0.9, EventKind::keyDown, 3), event(5.0, EventKind::click, 4)};
};

TEST_F(TakeRecoveryTest, ACutOffTakeIsCompletedListedAndSaidToBeRecovered) {
    struct Case {
        const char* what;
        int pictures;
        bool finished;
    };
    const Case cases[] = {
        {"killed in its fourth second: the last fragment is lost", 100, false},
        {"a finished movie whose meta was never written", 45, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        const fs::path bundle = cutOffTake("2026-01-02T03-04-05Z.mirvo", c.pictures, c.finished);
        replaceFile(bundle / "narration.wav", "the microphone's track");

        const double lastPicture = lastPictureTime(bundle / "screen.mov");
        const double lastWritten = (c.pictures - 1) / kFps;
        if (c.finished) {
            EXPECT_NEAR(lastPicture, lastWritten, 1e-3);
        } else {
            EXPECT_GT(lastPicture, 0.9) << "at least the first fragment survives";
            EXPECT_LT(lastPicture, lastWritten) << "the fragment being gathered is lost";
        }

        AppModel& m = start();

        const SessionBundle loaded = SessionBundle::load(bundle);
        EXPECT_EQ(loaded.meta.pixelWidth, kWidth);
        EXPECT_EQ(loaded.meta.pixelHeight, kHeight);
        // Up to the end of the last picture that survived, which shows for at most a frame.
        EXPECT_GE(loaded.meta.duration, lastPicture);
        EXPECT_LE(loaded.meta.duration, lastPicture + 1 / kFps);
        EXPECT_EQ(loaded.meta.narrationOffset, 0.0);
        EXPECT_FALSE(loaded.meta.webcamOffset);
        EXPECT_FALSE(loaded.meta.title);
        // The cut-short line and the input after the last picture are gone.
        EXPECT_EQ(loaded.events, std::vector<InputEvent>(journalled.begin(), journalled.end() - 1));

        ASSERT_EQ(m.library().size(), 1u);
        EXPECT_EQ(m.library().front().url, bundle);
        EXPECT_EQ(m.library().front().duration, loaded.meta.duration);
        EXPECT_EQ(m.selectedSession(), bundle);
        EXPECT_EQ(m.errorMessage(),
                  "Mirvo recovered a recording that was cut off: " + m.library().front().name +
                      ". Its last second may be missing.");
    }
}

TEST_F(TakeRecoveryTest, SeveralRecoveredTakesAreCountedInOneSentence) {
    cutOffTake("2026-01-02T03-04-05Z.mirvo");
    cutOffTake("2026-01-02T03-09-00Z.mirvo");
    AppModel& m = start();
    EXPECT_EQ(m.library().size(), 2u);
    EXPECT_EQ(m.errorMessage(),
              "Mirvo recovered 2 recordings that were cut off; the last second of each may be "
              "missing.");
}

TEST_F(TakeRecoveryTest, WhatCannotBeRecoveredOrNeedsNoRecoveryIsLeftAsItIs) {
    struct Case {
        const char* what;
        void (*spoil)(const fs::path& bundle);
        bool listed;
    };
    const Case cases[] = {
        {"no master", [](const fs::path& b) { fs::remove(b / "screen.mov"); }, false},
        {"a master that is no movie",
         [](const fs::path& b) { replaceFile(b / "screen.mov", std::string(4096, 'x')); }, false},
        {"a master cut before its first picture",
         [](const fs::path& b) { writeMaster(b / "screen.mov", 20, false); }, false},
        {"no journal", [](const fs::path& b) { fs::remove(b / "events.jsonl"); }, false},
        {"a journal damaged inside",
         [](const fs::path& b) { replaceFile(b / "events.jsonl", "{\"t\":1}\nnot json\n{}\n"); },
         false},
        {"a meta.json already there",
         [](const fs::path& b) {
             replaceFile(b / "meta.json", SessionBundle::encodeMeta(testing::meta("Kept")));
         },
         true},
        {"a meta.json that does not decode",
         [](const fs::path& b) { replaceFile(b / "meta.json", "{"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        const fs::path bundle = cutOffTake("2026-01-02T03-04-05Z.mirvo", 40);
        c.spoil(bundle);
        const auto before = contents(bundle);

        AppModel& m = start();

        EXPECT_EQ(contents(bundle), before);
        EXPECT_EQ(m.library().size(), c.listed ? 1u : 0u);
        EXPECT_FALSE(m.errorMessage());
    }
}

TEST_F(TakeRecoveryTest, OnlyStartUpRecovers) {
    AppModel& m = start();
    const fs::path bundle = cutOffTake("2026-01-02T03-04-05Z.mirvo");
    // A take this process records looks the same while it runs: a rescan must leave it alone.
    m.refreshLibrary();
    EXPECT_FALSE(fs::exists(bundle / "meta.json"));
    EXPECT_TRUE(m.library().empty());
}

}  // namespace
}  // namespace mirvo::app
