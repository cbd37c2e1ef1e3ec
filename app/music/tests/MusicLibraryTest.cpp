#include "app/music/MusicLibrary.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QObject>
#include <QThread>
#include <QThreadPool>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/model/system/WorkPool.h"
#include "core/tests/ScopedEnv.h"
#include "core/tests/TempDir.h"
#include "platform/media/DecodedAudio.h"
#include "platform/tests/MediaTools.h"

namespace {

using namespace mirvo::app;
namespace fs = std::filesystem;
using MusicLibrary::Synthesis;
using MusicLibrary::Track;

const Track& track(const char* id) {
    for (const Track& t : MusicLibrary::all())
        if (t.id == id) return t;
    throw std::logic_error(std::string("no track ") + id);
}

std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<fs::path> filesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path());
    return files;
}

struct Counts {
    const char* id;
    std::size_t kicks, hats;
    std::int64_t noteLength;
};

TEST(MusicLibrarySynthesis, AMinuteOfEachTrackHasItsHitsAndSilentStart) {
    constexpr Counts kTracks[] = {
        {"pulse", 119, 239, 19'845},
        {"glide", 100, 100, 23'814},
        {"sprint", 127, 509, 18'604},
    };
    for (const Counts& c : kTracks) {
        SCOPED_TRACE(c.id);
        const Track& t = track(c.id);
        const Synthesis s = MusicLibrary::synthesize(t, 60);
        EXPECT_EQ(s.left.size(), 2'646'000u);
        EXPECT_EQ(s.right.size(), 2'646'000u);
        EXPECT_EQ(s.kickStarts.size(), c.kicks);
        EXPECT_EQ(s.noteStarts.size(), c.kicks);  // one bass note per kick
        EXPECT_EQ(s.hatStarts.size(), c.hats);
        EXPECT_EQ(s.noteLength, c.noteLength);
        EXPECT_EQ(s.kickStarts.front(), 0);
        EXPECT_EQ(s.hatStarts.front(), static_cast<std::int64_t>(30.0 / t.bpm * 44'100));
        // The fade-in starts at nothing, even on the first kick.
        EXPECT_EQ(s.left.front(), 0.0f);
        EXPECT_EQ(s.right.front(), 0.0f);
        for (const auto* channel : {&s.left, &s.right}) {
            // Soft-clipped, not silent.
            float peak = 0;
            for (float v : *channel) peak = std::max(peak, std::abs(v));
            EXPECT_GT(peak, 0.3f);
            EXPECT_LT(peak, 1.0f);
        }

        // The noise is seeded the same every time.
        const Synthesis again = MusicLibrary::synthesize(t, 60);
        EXPECT_TRUE(again.left == s.left);
        EXPECT_TRUE(again.right == s.right);
    }
}

// Kick and bass go to both channels alike; only the hi-hat is weighted 0.9 left and 1.1 right.
// So the channels match to the bit outside the hi-hat hits and differ inside them.
TEST(MusicLibrarySynthesis, ChannelsDifferOnlyWhereTheHiHatSounds) {
    for (const Track& t : MusicLibrary::all()) {
        SCOPED_TRACE(t.id.toStdString());
        const Synthesis s = MusicLibrary::synthesize(t, 20);
        std::vector<bool> hat(s.left.size(), false);
        for (const std::int64_t start : s.hatStarts)
            for (std::int64_t i = 0; i < 2'205; ++i)
                hat[static_cast<std::size_t>(start + i)] = true;
        std::size_t apart = 0, inHats = 0;
        for (std::size_t j = 0; j < s.left.size(); ++j) {
            if (!hat[j]) {
                ASSERT_EQ(s.left[j], s.right[j]) << "sample " << j;
                continue;
            }
            ++inHats;
            if (s.left[j] != s.right[j]) ++apart;
        }
        EXPECT_GT(apart, inHats * 9 / 10);
    }
}

struct Short {
    const char* id;
    double seconds;
    std::size_t kicks, hats;
};

TEST(MusicLibrarySynthesis, ShortDurationsPlaceNoKickOrNoteUpToHalfASecond) {
    // id, seconds, kicks (and bass notes), hi-hats
    constexpr Short kCases[] = {
        {"pulse", 0, 0, 0},       // nothing at all
        {"pulse", 0.3, 0, 0},     // a hi-hat at 0.25 s would start after 0.1 s
        {"pulse", 0.5, 0, 1},     // no kick, yet a hi-hat at half a beat
        {"pulse", 0.51, 1, 1},    // past half a second: the first beat sounds
        {"glide", 0.5, 0, 0},     // half a beat is 0.3 s, not before 0.3 s
        {"glide", 0.5001, 1, 1},  // just past both limits
        {"sprint", 0.5, 0, 1},    // half a beat is 0.234375 s
        {"sprint", 0.9, 1, 4},    // hi-hats 0.117 s apart until 0.7 s
    };
    for (const Short& c : kCases) {
        SCOPED_TRACE(std::string(c.id) + " " + std::to_string(c.seconds));
        const Synthesis s = MusicLibrary::synthesize(track(c.id), c.seconds);
        EXPECT_EQ(s.left.size(), static_cast<std::size_t>(c.seconds * 44'100));
        EXPECT_EQ(s.right.size(), s.left.size());
        EXPECT_EQ(s.kickStarts.size(), c.kicks);
        EXPECT_EQ(s.noteStarts.size(), c.kicks);
        EXPECT_EQ(s.hatStarts.size(), c.hats);
    }
}

TEST(MusicLibraryGenerate, WritesAMinuteOfStereoAacThatDecodesToTheSynthesis) {
    const mirvo::testing::TempDir dir;
    const Track& pulse = track("pulse");
    const fs::path file = dir.path() / "pulse.m4a";
    std::ofstream(file) << "an older, damaged file";
    MusicLibrary::generate(pulse, file, 60);
    EXPECT_EQ(filesIn(dir.path()), std::vector<fs::path>{file});  // no scratch file left

    const mirvo::platform::DecodedAudio decoded = mirvo::platform::decodeAudioFile(file);
    EXPECT_EQ(decoded.channels, 2);
    EXPECT_EQ(decoded.sampleRate, 44'100);
    // The decoder may play the padding of the last 1,024-sample frame.
    EXPECT_GE(decoded.frameCount(), 2'646'000u);
    EXPECT_LT(decoded.frameCount(), 2'646'000u + 1'024);

    // Lossy, yet the same sound in the same channels at the same time.
    const Synthesis s = MusicLibrary::synthesize(pulse, 60);
    double error[2] = {0, 0}, level[2] = {0, 0};
    for (std::size_t f = 0; f < s.left.size(); ++f) {
        error[0] += std::pow(decoded.samples[2 * f] - s.left[f], 2);
        error[1] += std::pow(decoded.samples[2 * f + 1] - s.right[f], 2);
        level[0] += std::pow(s.left[f], 2);
        level[1] += std::pow(s.right[f], 2);
    }
    for (int c = 0; c < 2; ++c) EXPECT_LT(error[c], 0.01 * level[c]) << "channel " << c;

    if (!mirvo::testing::haveMediaTools()) GTEST_SKIP() << "ffprobe is not installed";
    const auto probed = mirvo::testing::probe(file);
    const auto audio = mirvo::testing::streamOf(probed, "audio");
    ASSERT_FALSE(audio.is_null());
    EXPECT_EQ(audio["codec_name"], "aac");
    EXPECT_NEAR(std::stod(probed["format"]["duration"].get<std::string>()), 60, 0.05);
    EXPECT_NEAR(std::stod(audio["bit_rate"].get<std::string>()), 192'000, 0.15 * 192'000);
}

// The library's folder lives under XDG_DATA_HOME, pointed at a fresh folder for each test.
class MusicLibraryFolder : public ::testing::Test {
  protected:
    const mirvo::testing::TempDir home;
    const mirvo::testing::ScopedEnv dataHome{"XDG_DATA_HOME", home.path().string()};
};

TEST_F(MusicLibraryFolder, TrackFilesLiveInTheDataFolder) {
    const fs::path music = home.path() / "Mirvo" / "Music";
    EXPECT_EQ(MusicLibrary::dir(), music);
    EXPECT_TRUE(fs::is_directory(music));
    EXPECT_EQ(track("glide").url(), music / "glide.m4a");
    EXPECT_FALSE(track("glide").exists());
}

TEST_F(MusicLibraryFolder, EnsureReturnsAnExistingFileUnopened) {
    const Track& sprint = track("sprint");
    std::ofstream(sprint.url()) << "damaged";
    const fs::file_time_type written = fs::last_write_time(sprint.url());
    int writes = 0;
    const MusicLibrary::Writer counting = [&](auto&&...) { ++writes; };

    EXPECT_EQ(MusicLibrary::ensure(sprint, counting), sprint.url());
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(contents(sprint.url()), "damaged");
    EXPECT_EQ(fs::last_write_time(sprint.url()), written);
}

TEST_F(MusicLibraryFolder, AFailedWriteLeavesNoFileAndTheNextEnsureMakesIt) {
    const Track& glide = track("glide");
    // Fails part-way, as a full disk would: something is written, then the error.
    const MusicLibrary::Writer failing = [](const fs::path& file, auto&&...) {
        std::ofstream(file) << "half a track";
        throw std::runtime_error("write: No space left on device");
    };
    EXPECT_THROW(MusicLibrary::ensure(glide, failing), std::runtime_error);
    EXPECT_FALSE(glide.exists());
    EXPECT_TRUE(filesIn(MusicLibrary::dir()).empty());

    std::size_t frames = 0, channels = 0;
    int rate = 0, writes = 0;
    std::int64_t bitRate = 0;
    const MusicLibrary::Writer recording = [&](const fs::path& file,
                                               std::span<const std::span<const float>> audio,
                                               int sampleRate, std::int64_t bits) {
        ++writes;
        channels = audio.size();
        frames = audio.front().size();
        rate = sampleRate;
        bitRate = bits;
        std::ofstream(file) << "a track";
    };
    EXPECT_EQ(MusicLibrary::ensure(glide, recording), glide.url());
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(channels, 2u);
    EXPECT_EQ(frames, 2'646'000u);
    EXPECT_EQ(rate, 44'100);
    EXPECT_EQ(bitRate, 192'000);
    EXPECT_EQ(contents(glide.url()), "a track");
    EXPECT_EQ(filesIn(MusicLibrary::dir()), std::vector<fs::path>{glide.url()});

    MusicLibrary::ensure(glide, recording);
    EXPECT_EQ(writes, 1);  // made once, then reused
}

TEST_F(MusicLibraryFolder, EnsureInBackgroundAnswersOnTheReceiversThread) {
    auto receiver = std::make_unique<QObject>();
    QueuedResults results(receiver.get());
    const auto waitFor = [](const auto& done) {
        const QDeadlineTimer deadline(30'000);
        while (!done() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return done();
    };

    const Track& pulse = track("pulse");
    std::ofstream(pulse.url()) << "made before";
    std::optional<std::optional<fs::path>> answer;
    MusicLibrary::ensureInBackground(pulse, results, [&](std::optional<fs::path> file) {
        EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
        answer = std::move(file);
    });
    ASSERT_TRUE(waitFor([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, pulse.url());

    // A folder that cannot be made ("Mirvo" is a file): no file, and the caller hears so.
    fs::remove_all(home.path() / "Mirvo");
    std::ofstream(home.path() / "Mirvo") << "in the way";
    answer.reset();
    MusicLibrary::ensureInBackground(
        pulse, results, [&](std::optional<fs::path> file) { answer = std::move(file); });
    ASSERT_TRUE(waitFor([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, std::nullopt);

    // A receiver that goes away (closing its results first) hears nothing.
    bool called = false;
    MusicLibrary::ensureInBackground(pulse, results, [&](auto) { called = true; });
    results.close();
    receiver.reset();
    ASSERT_TRUE(workPool()->waitForDone(30'000));
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
}

}  // namespace
