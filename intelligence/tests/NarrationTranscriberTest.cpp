#include "intelligence/NarrationTranscriber.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <limits>
#include <numbers>
#include <sstream>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "core/Cancelled.h"
#include "core/FileIO.h"
#include "core/Json.h"
#include "core/tests/TempDir.h"
#include "intelligence/tests/CacheLinks.h"
#include "intelligence/tests/NarrationSentences.h"
#include "platform/FloatWavWriter.h"
#include "platform/media/DecodedAudio.h"
#include "platform/media/Resample.h"
#include "platform/tests/MediaTools.h"

namespace mirvo {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

constexpr int kRate = 48000;  // what capture writes "narration.wav" at

// A model that is not there: the speech path fails at once and the energy detector runs.
const platform::SpeechModel kMissingModel{"/nonexistent/hmm", "/nonexistent/lm.bin",
                                          "/nonexistent/dict"};

// Samples built from spans of silence and of a 440 Hz tone, in seconds.
struct Span {
    enum Kind { Silence, Tone, Constant } kind;
    double seconds;
};

std::vector<float> samplesOf(const std::vector<Span>& spans) {
    std::vector<float> out;
    for (const Span& r : spans) {
        const auto n = static_cast<std::size_t>(std::llround(r.seconds * kRate));
        for (std::size_t i = 0; i < n; ++i) {
            float x = 0;
            if (r.kind == Span::Tone)
                x = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 440.0 * i / kRate));
            else if (r.kind == Span::Constant)
                x = 0.3f;
            out.push_back(x);
        }
    }
    return out;
}

// Written as capture writes the narration: 32-bit float, mono, 48 kHz.
void writeNarration(const fs::path& file, const std::vector<float>& samples) {
    platform::FloatWavWriter writer(file, kRate, 1);
    writer.write(samples.data(), samples.size());
    writer.close();
}

void expectSegments(const std::vector<TranscriptSegment>& got,
                    const std::vector<TranscriptSegment>& want, double tolerance = 1e-9) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].start, want[i].start, tolerance) << "segment " << i;
        EXPECT_NEAR(got[i].end, want[i].end, tolerance) << "segment " << i;
        EXPECT_EQ(got[i].text, want[i].text) << "segment " << i;
    }
}

TEST(NarrationTranscriber, EnergyDetectorFindsStretchesOfSpeech) {
    using enum Span::Kind;
    const struct {
        const char* name;
        std::vector<Span> spans;
        double offset;
        std::vector<TranscriptSegment> want;
    } cases[] = {
        {"digital silence", {{Silence, 3}}, 0, {}},
        {"one level throughout", {{Constant, 3}}, 0, {}},
        {"0.4 s pause bridged",
         {{Silence, 1}, {Tone, 1}, {Silence, 0.4}, {Tone, 1}, {Silence, 1}},
         0,
         {{1.0, 3.4, ""}}},
        {"0.6 s pause splits",
         {{Silence, 1}, {Tone, 1}, {Silence, 0.6}, {Tone, 1}, {Silence, 1}},
         0,
         {{1.0, 2.0, ""}, {2.6, 3.6, ""}}},
        {"5 windows too short", {{Silence, 1}, {Tone, 0.25}, {Silence, 1}}, 0, {}},
        {"8 windows kept", {{Silence, 1}, {Tone, 0.4}, {Silence, 1}}, 0, {{1.0, 1.4, ""}}},
        {"offset 1.5", {{Silence, 2}, {Tone, 1}, {Silence, 1}}, 1.5, {{3.5, 4.5, ""}}},
        {"speech to the end", {{Silence, 1}, {Tone, 1}}, 0, {{1.0, 2.0, ""}}},
        {"empty file", {}, 0, {}},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir.path() / "narration.wav";
        writeNarration(file, samplesOf(c.spans));
        expectSegments(NarrationTranscriber::energySegments(file, c.offset), c.want, 1e-6);
    }
}

TEST(NarrationTranscriber, EnergyDetectorThrowsOnAFileItCannotRead) {
    TempDir dir;
    EXPECT_ANY_THROW(NarrationTranscriber::energySegments(dir.path() / "missing.wav", 0));
    std::ofstream(dir.path() / "junk.wav") << "not a sound file at all";
    EXPECT_ANY_THROW(NarrationTranscriber::energySegments(dir.path() / "junk.wav", 0));
}

TEST(NarrationTranscriber, ClampsToTheRecordingAndSortsByStart) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* name;
        std::vector<TranscriptSegment> in;
        double duration;
        std::vector<TranscriptSegment> want;
    } cases[] = {
        {"end past the recording is cut", {{8, 10.1, "a"}}, 10, {{8, 10, "a"}}},
        {"start before 0 moves to 0", {{-1, 0.5, "a"}}, 10, {{0, 0.5, "a"}}},
        {"then 0.15 s or less is dropped", {{-1, 0.15, "a"}, {-1, 0.1, "b"}}, 10, {}},
        {"a start that is not a number is 0", {{nan, 2, "a"}}, 10, {{0, 2, "a"}}},
        {"0.15 s long is dropped, a little more kept",
         {{1, 1.15, "a"}, {2, 2.16, "b"}},
         10,
         {{2, 2.16, "b"}}},
        {"wholly past the end is dropped", {{11, 12, "a"}}, 10, {}},
        {"sorted, equal starts keep their order",
         {{5, 6, "c"}, {1, 2, "a"}, {5, 7, "d"}, {3, 4, "b"}},
         10,
         {{1, 2, "a"}, {3, 4, "b"}, {5, 6, "c"}, {5, 7, "d"}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NarrationTranscriber::clamped(c.in, c.duration), c.want) << c.name;
}

// A bundle whose narration has two stretches of tone, and a model that is not there, so that a
// transcription gives the energy detector's segments quickly.
class TranscriptCache : public ::testing::Test {
  protected:
    void SetUp() override {
        using enum Span::Kind;
        writeNarration(narration(),
                       samplesOf({{Silence, 1}, {Tone, 1}, {Silence, 1}, {Tone, 1}, {Silence, 1}}));
        meta.duration = 6;
        meta.narrationOffset = 0.5;
    }
    fs::path narration() const { return bundle.path() / "narration.wav"; }
    fs::path cache() const { return NarrationTranscriber::cacheURL(bundle.path()); }
    std::vector<TranscriptSegment> load() const {
        return NarrationTranscriber::loadOrTranscribe(bundle.path(), meta, kMissingModel);
    }

    TempDir bundle;
    SessionMeta meta;
    const std::vector<TranscriptSegment> heard{{1.5, 2.5, ""}, {3.5, 4.5, ""}};
};

TEST_F(TranscriptCache, IsTheBundlesTranscriptFile) {
    EXPECT_EQ(cache(), bundle.path() / "transcript.json");
}

TEST_F(TranscriptCache, TranscribesOnceAndWritesWhatItReturns) {
    const auto first = load();
    expectSegments(first, heard, 1e-6);
    EXPECT_EQ(readFile(cache()), json::encode(first));  // pretty-printed, sorted keys
    // The second load is the file's: a cache changed meanwhile is what comes back.
    const std::vector<TranscriptSegment> edited{{1.5, 2.5, "edited line"}};
    replaceFile(cache(), json::encode(edited));
    EXPECT_EQ(load(), edited);
}

TEST_F(TranscriptCache, ACacheThatIsNoFileOfTheBundleIsTranscribedAgainAndReplaced) {
    mirvo::testing::expectTheCacheStaysInTheBundle(cache(),
                                                   [&] { expectSegments(load(), heard, 1e-6); });
    EXPECT_EQ(readFile(cache()), json::encode(NarrationTranscriber::loadOrTranscribe(
                                     bundle.path(), meta, kMissingModel)));
}

TEST_F(TranscriptCache, AStoppedTranscriptionThrowsCancelledAndWritesNothing) {
    std::stop_source stop;
    stop.request_stop();
    // The missing model would fall back to the energy detector's segments, and cache them.
    EXPECT_THROW(NarrationTranscriber::loadOrTranscribe(bundle.path(), meta, kMissingModel,
                                                        stop.get_token()),
                 Cancelled);
    EXPECT_FALSE(fs::exists(cache()));
    EXPECT_THROW(
        NarrationTranscriber::transcribe(narration(), 0, 6, kMissingModel, stop.get_token()),
        Cancelled);
}

TEST_F(TranscriptCache, WithoutNarrationGivesNothingAndLeavesTheFolderAlone) {
    fs::remove(narration());
    EXPECT_TRUE(load().empty());
    EXPECT_FALSE(fs::exists(cache()));

    const std::string old = R"([{"end": 2, "start": 1, "text": "old"}])";
    replaceFile(cache(), old);
    EXPECT_TRUE(load().empty());
    EXPECT_EQ(readFile(cache()), old);
}

TEST_F(TranscriptCache, AnEmptyCachedListIsATranscript) {
    replaceFile(cache(), "[]");
    EXPECT_TRUE(load().empty());
    EXPECT_EQ(readFile(cache()), "[]");
}

TEST_F(TranscriptCache, IsReturnedAsStoredUnsortedAndPastTheEnd) {
    const std::vector<TranscriptSegment> stored{{5, 99, "b"}, {1, 2, "a"}, {-3, 0.1, ""}};
    replaceFile(cache(), json::encode(stored));
    EXPECT_EQ(load(), stored);
}

TEST_F(TranscriptCache, OneThatDoesNotDecodeIsTranscribedAgainAndRewritten) {
    const struct {
        const char* name;
        const char* text;
    } cases[] = {
        {"not JSON", "[{\"start\": 1,"},
        {"an object", R"({"start": 1, "end": 2, "text": "a"})"},
        {"a segment without text", R"([{"start": 1, "end": 2}])"},
        {"a start that is text", R"([{"start": "1", "end": 2, "text": "a"}])"},
        {"an empty file", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        replaceFile(cache(), c.text);
        const auto got = load();
        expectSegments(got, heard, 1e-6);
        EXPECT_EQ(json::decode<std::vector<TranscriptSegment>>(readFile(cache())), got);
    }
}

TEST_F(TranscriptCache, NarrationThatCannotBeReadIsCachedAsEmpty) {
    std::ofstream(narration(), std::ios::trunc) << "RIFF but nothing a decoder reads";
    EXPECT_TRUE(load().empty());
    EXPECT_EQ(json::decode<std::vector<TranscriptSegment>>(readFile(cache())),
              std::vector<TranscriptSegment>{});
}

TEST_F(TranscriptCache, TranscriptionIsClampedToTheRecording) {
    // The second stretch runs 3.5–4.5 on the source time line; a recording of 4 s cuts it to 0.5 s
    // and one of 3.6 s drops it.
    meta.duration = 4;
    expectSegments(load(), {{1.5, 2.5, ""}, {3.5, 4.0, ""}}, 1e-6);
    fs::remove(cache());
    meta.duration = 3.6;
    expectSegments(load(), {{1.5, 2.5, ""}}, 1e-6);
}

// The words of a text, lower case, without punctuation.
std::vector<std::string> wordsOf(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string w; in >> w;) {
        std::string plain;
        for (char c : w)
            if (std::isalnum(static_cast<unsigned char>(c)) || c == '\'')
                plain += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (!plain.empty()) words.push_back(plain);
    }
    return words;
}

// Word error rate: the fewest substitutions, deletions and insertions that turn the heard words
// into the spoken ones, over the number spoken.
double wordErrorRate(const std::vector<std::string>& spoken,
                     const std::vector<std::string>& heard) {
    std::vector<std::size_t> row(heard.size() + 1);
    for (std::size_t j = 0; j <= heard.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= spoken.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= heard.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min(
                {row[j] + 1, row[j - 1] + 1, diagonal + (spoken[i - 1] == heard[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return static_cast<double>(row[heard.size()]) / static_cast<double>(spoken.size());
}

// One sentence spoken at 160 words a minute, at 48 kHz.
std::vector<float> spoken(const std::string& sentence, const std::string& voice,
                          const fs::path& folder) {
    const fs::path file = folder / "spoken.wav";
    const std::string command = "espeak-ng -v " + voice + " -s 160 -w " +
                                testing::shellQuoted(file.string()) + " " +
                                testing::shellQuoted(sentence);
    if (!testing::runCommand(command)) throw std::runtime_error("espeak-ng failed: " + command);
    return platform::resample(platform::decodeAudioFileMono(file), kRate, 1).samples;
}

struct Narration {
    std::vector<float> samples;
    std::vector<TranscriptSegment> stretches;  // where each sentence is heard, in file seconds
};

// The sentences one after another from 1 s on, 1.5 s of digital silence between them, as a
// microphone behind a noise gate gives them.
Narration narrate(const std::string& voice, const fs::path& folder) {
    Narration n;
    n.samples.assign(kRate, 0.0f);
    for (const std::string sentence : testing::kNarrationSentences) {
        const std::vector<float> voiceSamples = spoken(sentence, voice, folder);
        const auto audible = [](float x) { return std::abs(x) > 0.01f; };
        const auto first = std::find_if(voiceSamples.begin(), voiceSamples.end(), audible);
        const auto last = std::find_if(voiceSamples.rbegin(), voiceSamples.rend(), audible);
        const double at = static_cast<double>(n.samples.size());
        n.stretches.push_back({(at + static_cast<double>(first - voiceSamples.begin())) / kRate,
                               (at + static_cast<double>(voiceSamples.rend() - last)) / kRate,
                               sentence});
        n.samples.insert(n.samples.end(), voiceSamples.begin(), voiceSamples.end());
        n.samples.insert(n.samples.end(), kRate * 3 / 2, 0.0f);
    }
    return n;
}

// Why speech cannot be tested here, or nothing when it can.
std::string whyNoSpeech() {
    if (!testing::runCommand("command -v espeak-ng")) return "espeak-ng is not installed";
    if (!fs::exists(platform::systemEnglishModel().acousticModel / "mdef"))
        return "the US English speech model is not installed";
    return {};
}

TEST(NarrationSpeech, PhrasesBracketTheSentencesWithMostOfTheirWords) {
    if (const std::string why = whyNoSpeech(); !why.empty()) GTEST_SKIP() << why;
    const struct {
        const char* voice;
        double worstErrorRate;
    } cases[] = {
        // Measured 61.5 % and 46.2 %: the stock model is weak on synthetic speech.
        {"en-us", 0.65},
        {"en-us+klatt2", 0.50},
    };
    TempDir dir;
    constexpr double kOffset = 0.7;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.voice);
        const Narration narration = narrate(c.voice, dir.path());
        const fs::path file = dir.path() / "narration.wav";
        writeNarration(file, narration.samples);
        const double duration = static_cast<double>(narration.samples.size()) / kRate + kOffset;
        const auto segments = NarrationTranscriber::transcribe(file, kOffset, duration);

        std::vector<std::string> said, heard;
        for (const auto& s : narration.stretches)
            for (auto& w : wordsOf(s.text)) said.push_back(w);
        for (const auto& s : segments)
            for (auto& w : wordsOf(s.text)) heard.push_back(w);
        const double wer = wordErrorRate(said, heard);
        std::printf("[ WER      ] %s: %.1f %% (%zu words)\n", c.voice, 100 * wer, said.size());
        EXPECT_LT(wer, c.worstErrorRate);

        ASSERT_EQ(segments.size(), narration.stretches.size());
        // The recogniser now and then takes a soft first word ("drag") for the opening silence,
        // which starts its phrase a word late: one such phrase is allowed.
        int lateStarts = 0;
        for (std::size_t i = 0; i < segments.size(); ++i) {
            const TranscriptSegment& want = narration.stretches[i];
            const double startError = segments[i].start - (want.start + kOffset);
            EXPECT_LT(std::abs(startError), 0.35) << want.text << ": " << segments[i].text;
            if (std::abs(startError) > 0.15) ++lateStarts;
            EXPECT_NEAR(segments[i].end, want.end + kOffset, 0.3)
                << want.text << ": " << segments[i].text;
        }
        EXPECT_LE(lateStarts, 1);
    }
}

TEST(NarrationSpeech, ALongStretchIsHeardInPiecesOfAtMostFifteenSeconds) {
    if (const std::string why = whyNoSpeech(); !why.empty()) GTEST_SKIP() << why;
    // The sentences with only 0.2 s between them: one stretch of speech of about 24 s, decoded in
    // two pieces cut at a pause.
    TempDir dir;
    std::vector<float> samples(kRate, 0.0f);
    std::vector<std::string> said;
    const auto audible = [](float x) { return std::abs(x) > 0.01f; };
    double speechStart = 0, speechEnd = 0;
    for (const std::string sentence : testing::kNarrationSentences) {
        const std::vector<float> voice = spoken(sentence, "en-us+klatt2", dir.path());
        const auto first = std::find_if(voice.begin(), voice.end(), audible);
        const auto last = std::find_if(voice.rbegin(), voice.rend(), audible).base();
        if (said.empty()) speechStart = static_cast<double>(samples.size()) / kRate;
        samples.insert(samples.end(), first, last);
        speechEnd = static_cast<double>(samples.size()) / kRate;
        samples.insert(samples.end(), kRate / 5, 0.0f);
        for (auto& w : wordsOf(sentence)) said.push_back(w);
    }
    samples.insert(samples.end(), kRate, 0.0f);
    const fs::path file = dir.path() / "narration.wav";
    writeNarration(file, samples);
    ASSERT_EQ(NarrationTranscriber::energySegments(file, 0).size(), 1u);

    const auto segments = NarrationTranscriber::speechTranscribe(file, 0);
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_NEAR(segments[0].start, speechStart, 0.15);
    EXPECT_NEAR(segments[1].end, speechEnd, 0.3);
    EXPECT_LE(segments[0].end, segments[1].start);
    EXPECT_LT(segments[0].end - segments[0].start, 15.0);
    EXPECT_LT(segments[1].end - segments[1].start, 15.0);
    std::vector<std::string> heard;
    for (const auto& s : segments)
        for (auto& w : wordsOf(s.text)) heard.push_back(w);
    const double wer = wordErrorRate(said, heard);
    std::printf("[ WER      ] en-us+klatt2 in one stretch: %.1f %%\n", 100 * wer);
    EXPECT_LT(wer, 0.55);  // measured 50.5 %
}

// The processor time this process has used, all its threads together.
std::chrono::duration<double> processorTime() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return std::chrono::duration<double>(seconds(usage.ru_utime) + seconds(usage.ru_stime));
}

TEST(NarrationSpeech, AStopEndsALongTranscriptionSoonAndWritesNothing) {
    if (!fs::exists(platform::systemEnglishModel().acousticModel / "mdef"))
        GTEST_SKIP() << "the US English speech model is not installed";
    // Five minutes of 10 s tones between 2 s pauses: half a minute of decoding or more.
    std::vector<Span> spans{{Span::Silence, 1}};
    for (int i = 0; i < 25; ++i) {
        spans.push_back({Span::Tone, 10});
        spans.push_back({Span::Silence, 2});
    }
    TempDir bundle;
    writeNarration(bundle.path() / "narration.wav", samplesOf(spans));
    SessionMeta meta;
    meta.duration = 301;
    std::stop_source stop;
    const auto before = processorTime();
    auto transcription = std::async(std::launch::async, [&] {
        return NarrationTranscriber::loadOrTranscribe(
            bundle.path(), meta, platform::systemEnglishModel(), stop.get_token());
    });
    // Stopped once the recognisers are well under way: reading the file's levels and loading the
    // model take far less processor time than this.
    while (processorTime() - before < std::chrono::seconds(4) &&
           transcription.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
    }
    ASSERT_NE(transcription.wait_for(std::chrono::milliseconds(0)), std::future_status::ready)
        << "transcribed before the stop";
    const auto stopped = std::chrono::steady_clock::now();
    stop.request_stop();
    ASSERT_EQ(transcription.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    std::printf("[ STOPPED  ] ended %.2f s after the stop\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - stopped).count());
    EXPECT_THROW(transcription.get(), Cancelled);
    EXPECT_FALSE(fs::exists(NarrationTranscriber::cacheURL(bundle.path())));
}

TEST(NarrationSpeech, SilenceGivesNoSegments) {
    if (const std::string why = whyNoSpeech(); !why.empty()) GTEST_SKIP() << why;
    TempDir dir;
    const fs::path file = dir.path() / "narration.wav";
    writeNarration(file, std::vector<float>(5 * kRate, 0.0f));
    EXPECT_TRUE(NarrationTranscriber::speechTranscribe(file, 0).empty());
    EXPECT_TRUE(NarrationTranscriber::transcribe(file, 0, 5).empty());
}

TEST(NarrationSpeech, WithoutAModelTheStretchesComeWithoutWords) {
    if (const std::string why = whyNoSpeech(); !why.empty()) GTEST_SKIP() << why;
    TempDir dir;
    const Narration narration = narrate("en-us", dir.path());
    const fs::path file = dir.path() / "narration.wav";
    writeNarration(file, narration.samples);
    EXPECT_ANY_THROW(NarrationTranscriber::speechTranscribe(file, 0, kMissingModel));
    const auto segments = NarrationTranscriber::transcribe(file, 0, 60, kMissingModel);
    ASSERT_EQ(segments.size(), narration.stretches.size());
    for (std::size_t i = 0; i < segments.size(); ++i) {
        EXPECT_NEAR(segments[i].start, narration.stretches[i].start, 0.15) << i;
        EXPECT_NEAR(segments[i].end, narration.stretches[i].end, 0.3) << i;
        EXPECT_EQ(segments[i].text, "") << i;
    }
}

}  // namespace
}  // namespace mirvo
