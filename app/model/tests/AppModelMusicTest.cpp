#include <sys/stat.h>

#include <gtest/gtest.h>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/model/AppModel.h"
#include "app/model/analyses/MusicAnalysis.h"
#include "app/model/tests/ModelFixture.h"
#include "app/model/tests/PostedResults.h"
#include "core/FileIO.h"
#include "platform/FloatWavWriter.h"

namespace mirvo::app {
namespace {

namespace fs = std::filesystem;

// Reads a "music file" that holds its length in seconds as text: the grid's tempo is that number
// too, so a test can tell whose grid it sees. A file holding no number cannot be read. While
// the gate is shut, a read has read the file but waits before it answers.
class FakeMusic final : public MusicAnalysis {
  public:
    double duration(const fs::path& file) const override {
        double seconds = 0;
        try {
            seconds = std::stod(readFile(file));
        } catch (const std::exception&) {
        }
        pass();
        ++durationReads;
        return seconds;
    }
    BeatGrid beatGrid(const fs::path& file) const override {
        std::optional<double> seconds;
        try {
            seconds = std::stod(readFile(file));
        } catch (const std::exception&) {
        }
        pass();
        ++gridReads;
        if (!seconds) throw std::runtime_error("not audio");
        return {.bpm = *seconds, .period = 60 / *seconds, .phase = 0.1, .duration = *seconds};
    }

    void shut() {
        const std::lock_guard lock(m_mutex);
        m_open = false;
    }
    void open() {
        {
            const std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_opened.notify_all();
    }

    mutable std::atomic<int> durationReads = 0;
    mutable std::atomic<int> gridReads = 0;

  private:
    void pass() const {
        std::unique_lock lock(m_mutex);
        m_opened.wait(lock, [this] { return m_open; });
    }
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_opened;
    bool m_open = true;
};

class AppModelMusicTest : public testing::ModelFixture {
  protected:
    ~AppModelMusicTest() override { music->open(); }

    AppModel& start() { return ModelFixture::start(music); }

    // A recording with a track of `seconds` (any text when it should not read).
    fs::path bundleWithMusic(const std::string& name, const std::string& seconds) {
        const fs::path b = bundle(name);
        replaceFile(b / "music.m4a", seconds);
        return b;
    }

    // A track the user picks, outside every recording.
    fs::path pick(const std::string& name, const std::string& seconds) {
        const fs::path file = dir.path() / "picked" / name;
        fs::create_directories(file.parent_path());
        replaceFile(file, seconds);
        return file;
    }

    static ino_t inodeOf(const fs::path& file) {
        struct stat info {};
        return ::stat(file.c_str(), &info) == 0 ? info.st_ino : 0;
    }

    static std::set<std::string> filesIn(const fs::path& folder) {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.insert(entry.path().filename().string());
        return names;
    }

    // Chooses `file` and waits for its copy: whether it was installed.
    static bool choose(AppModel& m, const fs::path& file) {
        auto outcome = std::make_shared<std::optional<bool>>();
        if (!m.setMusic(file, std::nullopt, [outcome](bool installed) { *outcome = installed; }))
            return false;
        EXPECT_TRUE(mirvo::testing::waitUntil([&] { return outcome->has_value(); }));
        return outcome->value_or(false);
    }

    std::shared_ptr<FakeMusic> music = std::make_shared<FakeMusic>();
};

TEST_F(AppModelMusicTest, WithoutARecordingNothingChanges) {
    AppModel& m = start();
    const fs::path track = pick("song.wav", "90");
    EXPECT_FALSE(m.setMusic(track));
    m.removeMusic();
    m.loadMusicDuration();
    m.analyses().analyzeMusicIfNeeded();
    settle();
    EXPECT_FALSE(m.editSession().musicName());
    EXPECT_FALSE(m.status().errorMessage());
    EXPECT_FALSE(m.analyses().currentMusicInfo());
    EXPECT_EQ(music->durationReads + music->gridReads, 0);
    EXPECT_EQ(filesIn(track.parent_path()), std::set<std::string>{"song.wav"});
}

TEST_F(AppModelMusicTest, ChosenTrackIsStoredUnchangedAndReadInTheBackground) {
    for (const char* name : {"song.wav", "Downloaded Tune.mp3"}) {
        const fs::path b = bundleWithMusic(std::string(name) + ".mirvo", "100");
        replaceFile(b / "music-credit.txt", "by someone");
        AppModel& m = start();
        m.selectSession(b);
        settle();
        ASSERT_EQ(m.analyses().currentMusicInfo()->grid.bpm, 100) << name;
        m.editSession().setMusicStart(4);
        m.editSession().setMusicEnd(9);
        clock.advance(1);
        const int pushes = calls.previewPushes;

        music->shut();
        EXPECT_TRUE(choose(m, pick(name, "80"))) << name;
        EXPECT_EQ(readFile(b / "music.m4a"), "80") << name;
        EXPECT_EQ(m.editSession().musicName(), QString::fromUtf8(name));
        EXPECT_EQ(m.editSession().edit().musicStart, 0) << name;
        EXPECT_EQ(m.editSession().edit().musicEnd, 0) << name;
        EXPECT_EQ(m.editSession().undoManager().undoActionName(), "Music Section") << name;
        EXPECT_TRUE(m.status().renderStale()) << name;
        EXPECT_FALSE(m.status().errorMessage()) << name;
        // The old grid is gone and the new one not in yet: no music for the preview.
        EXPECT_FALSE(m.analyses().currentMusicInfo()) << name;
        // No scratch file is left behind, and the credit stays.
        writer.flush();
        EXPECT_EQ(filesIn(b), (std::set<std::string>{"meta.json", "music.m4a", "music-credit.txt",
                                                     "overrides.json"}))
            << name;

        music->open();
        settle();
        EXPECT_EQ(m.editSession().musicDuration(), 80) << name;
        const auto info = m.analyses().currentMusicInfo();
        ASSERT_TRUE(info) << name;
        EXPECT_EQ(info->file, (b / "music.m4a").string()) << name;
        EXPECT_EQ(info->grid.bpm, 80) << name;
        EXPECT_EQ(info->start, 0) << name;
        EXPECT_EQ(info->end, 0) << name;
        // The grid's arrival feeds the preview once more, now with the new track.
        EXPECT_GT(calls.previewPushes, pushes) << name;
        ASSERT_TRUE(calls.lastPush && calls.lastPush->music) << name;
        EXPECT_EQ(calls.lastPush->music->grid.bpm, 80) << name;

        // One undo step gives back the section from before the new track, and the preview's
        // music follows the section as it stands.
        clock.advance(0.1);
        m.editSession().undoManager().undo();
        EXPECT_EQ(m.editSession().edit().musicStart, 4) << name;
        EXPECT_EQ(m.analyses().currentMusicInfo()->start, 4) << name;
        EXPECT_EQ(m.analyses().currentMusicInfo()->end, 9) << name;
        ASSERT_TRUE(calls.lastPush->music) << name;
        EXPECT_EQ(calls.lastPush->music->start, 4) << name;
    }
}

// The copy runs while the window answers: the old track stays in place until the new one is
// copied whole, and the new one is put only where and when it was chosen: not into another
// recording selected meanwhile, nor over a later choice.
TEST_F(AppModelMusicTest, TheCopyLandsOnlyInTheRecordingItWasChosenFor) {
    const fs::path b = bundleWithMusic("b.mirvo", "100");
    const fs::path c = bundleWithMusic("c.mirvo", "50");
    AppModel& m = start();
    m.selectSession(b);
    settle();
    std::vector<std::string> outcomes;
    const auto noted = [&](const char* label) {
        return [&outcomes, label](bool installed) {
            outcomes.push_back(std::string(label) + (installed ? " installed" : " dropped"));
        };
    };

    EXPECT_TRUE(m.setMusic(pick("song.wav", "80"), std::nullopt, noted("song")));
    EXPECT_EQ(readFile(b / "music.m4a"), "100") << "returns before the copy is in place";
    EXPECT_EQ(m.editSession().musicName(), u"Music track added");
    settle();
    EXPECT_EQ(readFile(b / "music.m4a"), "80");
    EXPECT_EQ(m.editSession().musicName(), u"song.wav");

    // Another recording selected meanwhile: neither gets the track.
    EXPECT_TRUE(m.setMusic(pick("left.wav", "70"), std::nullopt, noted("left")));
    m.selectSession(c);
    settle();
    EXPECT_EQ(readFile(c / "music.m4a"), "50");
    EXPECT_EQ(readFile(b / "music.m4a"), "80");
    EXPECT_EQ(m.editSession().musicName(), u"Music track added");

    // Two choices in a row: the later one stands.
    EXPECT_TRUE(m.setMusic(pick("first.wav", "60"), std::nullopt, noted("first")));
    EXPECT_TRUE(m.setMusic(pick("second.wav", "65"), std::nullopt, noted("second")));
    settle();
    EXPECT_EQ(readFile(c / "music.m4a"), "65");
    EXPECT_EQ(m.editSession().musicName(), u"second.wav");
    // The two copies run side by side and may end in either order.
    std::sort(outcomes.begin() + 2, outcomes.end());
    EXPECT_EQ(outcomes, (std::vector<std::string>{"song installed", "left dropped", "first dropped",
                                                  "second installed"}));
    for (const fs::path& bundle : {b, c})
        for (const std::string& name : filesIn(bundle))
            EXPECT_NE(name.front(), '.') << "a copy was left behind in " << bundle;
}

TEST_F(AppModelMusicTest, FailedCopyKeepsTheOldTrack) {
    const fs::path b = bundleWithMusic("a.mirvo", "100");
    const struct {
        const char* label;
        fs::path source;
        QString message;
    } cases[] = {
        {"missing", dir.path() / "gone.mp3", "Could not copy music: No such file or directory"},
        {"a folder", dir.path(), "Could not copy music: Is a directory"},
    };
    AppModel& m = start();
    m.selectSession(b);
    settle();
    m.editSession().setMusicStart(3);
    for (const auto& c : cases) {
        m.status().setErrorMessage(std::nullopt);
        EXPECT_FALSE(choose(m, c.source)) << c.label;
        EXPECT_EQ(m.status().errorMessage(), c.message) << c.label;
        EXPECT_EQ(readFile(b / "music.m4a"), "100") << c.label;
        EXPECT_EQ(filesIn(b), (std::set<std::string>{"meta.json", "music.m4a"})) << c.label;
        EXPECT_EQ(m.editSession().musicName(), u"Music track added") << c.label;
        EXPECT_EQ(m.editSession().edit().musicStart, 3) << c.label;
        EXPECT_EQ(m.editSession().musicDuration(), 100) << c.label;
        ASSERT_TRUE(m.analyses().currentMusicInfo()) << c.label;
        EXPECT_EQ(m.analyses().currentMusicInfo()->grid.bpm, 100) << c.label;
    }
}

TEST_F(AppModelMusicTest, PickingTheRecordingsOwnTrackCopiesNothingButStillResets) {
    const fs::path b = bundleWithMusic("a.mirvo", "100");
    AppModel& m = start();
    m.selectSession(b);
    settle();
    m.editSession().setMusicStart(3);
    m.editSession().setMusicEnd(20);
    const auto inode = inodeOf(b / "music.m4a");
    const int gridReads = music->gridReads;

    // Another spelling of the same file.
    EXPECT_TRUE(m.setMusic(b / "." / "music.m4a"));
    EXPECT_FALSE(m.status().errorMessage());
    EXPECT_EQ(readFile(b / "music.m4a"), "100");
    EXPECT_EQ(inodeOf(b / "music.m4a"), inode);
    EXPECT_EQ(filesIn(b), (std::set<std::string>{"meta.json", "music.m4a"}));
    EXPECT_EQ(m.editSession().musicName(), u"music.m4a");
    EXPECT_EQ(m.editSession().edit().musicStart, 0);
    EXPECT_EQ(m.editSession().edit().musicEnd, 0);
    EXPECT_FALSE(m.analyses().currentMusicInfo());
    settle();
    EXPECT_EQ(music->gridReads, gridReads + 1);
    EXPECT_EQ(m.analyses().currentMusicInfo()->grid.bpm, 100);
}

TEST_F(AppModelMusicTest, RemovingDeletesTrackAndCreditAndResets) {
    const fs::path withMusic = bundleWithMusic("a.mirvo", "100");
    replaceFile(withMusic / "music-credit.txt", "by someone");
    const fs::path without = bundle("b.mirvo");
    AppModel& m = start();
    for (const fs::path& b : {withMusic, without}) {
        m.selectSession(b);
        settle();
        m.editSession().setMusicName(QStringLiteral("x"));
        m.editSession().setMusicStart(2);
        m.editSession().setMusicEnd(7);
        m.editSession().setMusicDuration(50);
        m.removeMusic();
        settle();
        EXPECT_EQ(filesIn(b), std::set<std::string>{"meta.json"}) << b;
        EXPECT_FALSE(m.editSession().musicName()) << b;
        EXPECT_EQ(m.editSession().edit().musicStart, 0) << b;
        EXPECT_EQ(m.editSession().edit().musicEnd, 0) << b;
        EXPECT_EQ(m.editSession().musicDuration(), 0) << b;
        EXPECT_TRUE(m.status().renderStale()) << b;
        EXPECT_FALSE(m.status().errorMessage()) << b;
        EXPECT_FALSE(m.analyses().currentMusicInfo()) << b;
    }
}

TEST_F(AppModelMusicTest, LateResultsLandOnlyWhereTheyBelong) {
    const fs::path a = bundleWithMusic("a.mirvo", "95");
    const fs::path b = bundleWithMusic("b.mirvo", "40");
    const fs::path none = bundle("c.mirvo");
    AppModel& m = start();
    for (const fs::path& next : {b, none}) {
        m.selectSession(std::nullopt);
        settle();
        music->shut();
        m.selectSession(a);
        m.selectSession(next);
        music->open();
        settle();
        // A's length came late and is dropped; B's (or none) stands.
        EXPECT_EQ(m.editSession().musicDuration(), next == b ? 40 : 0) << next;
    }
    // A's grid landed under A's own file: coming back reads nothing again.
    const int gridReads = music->gridReads;
    m.selectSession(a);
    EXPECT_EQ(m.analyses().currentMusicInfo()->grid.bpm, 95);
    settle();
    EXPECT_EQ(music->gridReads, gridReads);
    EXPECT_EQ(m.editSession().musicDuration(), 95);
}

TEST_F(AppModelMusicTest, ResultsOfAReplacedOrRemovedTrackAreDropped) {
    const fs::path a = bundleWithMusic("a.mirvo", "95");
    AppModel& m = start();
    music->shut();
    m.selectSession(a);
    music->open();
    EXPECT_TRUE(choose(m, pick("new.wav", "60")));
    settle();
    EXPECT_EQ(m.editSession().musicDuration(), 60);
    EXPECT_EQ(m.analyses().currentMusicInfo()->grid.bpm, 60);

    music->shut();
    m.setMusic(pick("newer.wav", "70"));
    m.removeMusic();
    music->open();
    settle();
    EXPECT_EQ(m.editSession().musicDuration(), 0);
    EXPECT_FALSE(m.analyses().currentMusicInfo());
    // Put back by hand, the file shows no stale grid.
    replaceFile(a / "music.m4a", "70");
    EXPECT_FALSE(m.analyses().currentMusicInfo());
}

TEST_F(AppModelMusicTest, UnreadableTrackHasNoLengthNoGridAndNoMessage) {
    const fs::path a = bundleWithMusic("a.mirvo", "not audio");
    AppModel& m = start();
    m.selectSession(a);
    settle();
    EXPECT_EQ(m.editSession().musicName(), u"Music track added");
    EXPECT_EQ(m.editSession().musicDuration(), 0);
    EXPECT_FALSE(m.analyses().currentMusicInfo());
    EXPECT_FALSE(m.status().errorMessage());
    // A later call tries again.
    m.analyses().analyzeMusicIfNeeded();
    settle();
    EXPECT_EQ(music->gridReads, 2);
}

TEST_F(AppModelMusicTest, AModelGoneBeforeItsTasksEndIsLeftAlone) {
    const fs::path a = bundleWithMusic("a.mirvo", "95");
    start();
    music->shut();
    model->selectSession(a);
    model.reset();
    music->open();
    settle();
    EXPECT_EQ(music->durationReads, 1);
    EXPECT_EQ(music->gridReads, 1);
}

// The platform's decoder behind the model: a WAV of 2.5 s of clicks at 120 beats per minute.
TEST(MusicAnalysis, ReadsLengthAndBeatOfARealFile) {
    const mirvo::testing::TempDir dir;
    const fs::path file = dir.path() / "clicks.wav";
    {
        constexpr int kRate = 22050;
        platform::FloatWavWriter writer(file, kRate, 2);
        std::vector<float> frames(static_cast<std::size_t>(kRate * 2.5) * 2, 0.0f);
        for (std::size_t f = 0; f < frames.size() / 2; ++f)
            if (f % (kRate / 2) < 200) frames[2 * f] = frames[2 * f + 1] = 0.8f;
        writer.write(frames.data(), frames.size() / 2);
        writer.close();
    }
    const auto analysis = makeMusicAnalysis();
    EXPECT_DOUBLE_EQ(analysis->duration(file), 2.5);
    EXPECT_NEAR(analysis->beatGrid(file).duration, 2.5, 0.01);

    replaceFile(dir.path() / "text.m4a", "not audio");
    EXPECT_EQ(analysis->duration(dir.path() / "text.m4a"), 0);
    EXPECT_ANY_THROW(analysis->beatGrid(dir.path() / "text.m4a"));
    EXPECT_EQ(analysis->duration(dir.path() / "gone.m4a"), 0);
}

}  // namespace
}  // namespace mirvo::app
