#include "render/AudioMixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "core/Error.h"
#include "core/RemapCurve.h"
#include "core/tests/TempDir.h"
#include "platform/media/DecodedAudio.h"
#include "platform/media/MediaError.h"
#include "platform/tests/MediaTools.h"
#include "platform/tests/WavWriter.h"

namespace {

namespace fs = std::filesystem;
namespace tools = mirvo::testing;
using namespace mirvo;
using namespace mirvo::AudioMixer;
using mirvo::testing::TempDir;

constexpr int kRate = 44100;

// A 16-bit WAV whose sample at frame f, channel c is value(f, c).
void writeSignal(const fs::path& file, int frames, int channels, int rate,
                 const std::function<float(int, int)>& value) {
    std::vector<float> samples;
    samples.reserve(static_cast<std::size_t>(frames * channels));
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c) samples.push_back(value(f, c));
    tools::writeWav16(file, samples, channels, rate);
}

void writeConstant(const fs::path& file, float value, double seconds) {
    writeSignal(file, static_cast<int>(seconds * kRate), 2, kRate, [&](int, int) { return value; });
}

// Left rises slowly over the file, right is its mirror: every frame and side is recognisable.
float rampValue(int frame, int channel) {
    const float v = 0.1f + 0.8f * static_cast<float>(frame) / (8 * kRate);
    return channel == 0 ? v : -v;
}

// What a written sample reads back as.
float heard(float written) {
    return tools::pcm16RoundTrip(written);
}

MusicPlan musicFrom(const fs::path& file) {
    MusicPlan music;
    music.file = file.string();
    return music;
}

TextCard titleCard(double duration) {
    TextCard card;
    card.title = "Title";
    card.duration = duration;
    return card;
}

std::size_t firstNonZero(const std::vector<float>& v) {
    std::size_t i = 0;
    while (i < v.size() && v[i] == 0) ++i;
    return i;
}

TEST(AudioMixerEffects, TablesFollowTheirRecurrences) {
    const std::vector<float>& click = clickSFX();
    const std::vector<float>& whoosh = whooshSFX();
    ASSERT_EQ(click.size(), 2646u);
    ASSERT_EQ(whoosh.size(), 16758u);
    EXPECT_EQ(&click, &clickSFX());

    // The generator's first states, worked out by hand: from 12,345 they are 87,628,868 and
    // 71,072,467; from 67,890 they are −1,945,610,519 (read as signed) and 675,099,444.
    const float two31 = 2147483648.0f;
    const float clickNoise[] = {87628868.0f / two31, 71072467.0f / two31};
    // At t = 0 both tones are silent: the first sample is the noise alone.
    const float filtered0 = clickNoise[0] * 0.45f;
    EXPECT_EQ(click[0], static_cast<float>(0.25 * filtered0));
    EXPECT_NE(click[0], 0.0f);
    const double t1 = 1.0 / kRate;
    const double tone1 = 0.5 * std::sin(2 * std::numbers::pi * 1900 * t1) * std::exp(-260 * t1) +
                         0.45 * std::sin(2 * std::numbers::pi * 240 * t1) * std::exp(-120 * t1);
    const float filtered1 = filtered0 * 0.55f + clickNoise[1] * 0.45f;
    EXPECT_FLOAT_EQ(click[1], static_cast<float>(tone1 + 0.25 * std::exp(-420 * t1) * filtered1));

    // The whoosh starts silent under its envelope; its second sample is one filter step.
    EXPECT_EQ(whoosh[0], 0.0f);
    const float noise1 = -1945610519.0f / two31;  // the first state from 67,890 is noise here
    const float noise2 = 675099444.0f / two31;
    auto coefficient = [](double env) {
        return static_cast<float>((300 + 1100 * env) * (2 * std::numbers::pi) / kRate);
    };
    const float c0 = coefficient(0);
    float a = noise1 * c0;
    float b = 0.5f * c0 * a;
    const double env = std::sin(std::numbers::pi / 16758);
    const float c1 = coefficient(env);
    a = a + (noise2 - a) * c1;
    b = b + 0.5f * c1 * (a - b);
    EXPECT_FLOAT_EQ(whoosh[1], (a - b) * static_cast<float>(std::pow(env, 1.6)) * 1.6f);

    // Shapes: the click dies away within its 60 ms, the whoosh swells in the middle.
    auto peak = [](const std::vector<float>& v, std::size_t from, std::size_t to) {
        float p = 0;
        for (std::size_t i = from; i < to; ++i) p = std::max(p, std::abs(v[i]));
        return p;
    };
    EXPECT_LT(peak(click, 2146, 2646), 0.01f * peak(click, 0, 500));
    EXPECT_GT(peak(whoosh, 6000, 10758), 5 * peak(whoosh, 0, 500));
    EXPECT_LE(peak(whoosh, 0, whoosh.size()), 1.0f);
}

TEST(AudioMixer, NoMixNoFileAndNoWaveformBelowOneSample) {
    TempDir dir;
    EditPlan plan;
    plan.sfx = {{0, "click", 1}};
    const fs::path destination = dir.path() / "s.soundtrack.m4a";
    for (double duration : {0.0, 0.5 / kRate, -1.0, std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(duration);
        EXPECT_FALSE(mix(plan, duration, dir.path()).has_value());
        EXPECT_TRUE(waveform(plan, duration, dir.path(), 480).empty());
        renderSoundtrack(plan, duration, dir.path(), destination);
        EXPECT_FALSE(fs::exists(destination));
    }
    // Without anything to hear, the mix is silence of the full length.
    const EditPlan quiet;
    for (auto [duration, samples] : {std::pair{1.5 / kRate, 1u}, std::pair{0.5, 22050u}}) {
        const auto sound = mix(quiet, duration, dir.path());
        ASSERT_TRUE(sound.has_value());
        EXPECT_EQ(sound->left, std::vector<float>(samples, 0.0f));
        EXPECT_EQ(sound->right, std::vector<float>(samples, 0.0f));
    }
}

TEST(AudioMixer, TitleCardDelaysCuesAndNarration) {
    TempDir bundle;
    EditPlan plan;
    plan.titleCard = titleCard(2.0);
    plan.sfx = {{1.0, "click", 1.0}};
    auto sound = mix(plan, 4.0, bundle.path());
    ASSERT_TRUE(sound.has_value());
    EXPECT_EQ(firstNonZero(sound->left), 132300u);
    for (std::size_t j = 0; j < clickSFX().size(); ++j) {
        const float want = std::tanh(0.45f * clickSFX()[j]);
        ASSERT_NEAR(sound->left[132300 + j], want, 1e-6) << j;
        ASSERT_EQ(sound->right[132300 + j], sound->left[132300 + j]) << j;
    }

    // The narration of a first segment at normal speed starts right after the card, fading in
    // over 264 samples. The plan names a file that is no longer there: the bundle's is used.
    writeConstant(bundle.path() / "narration.wav", 0.5f, 3.0);
    plan.sfx.clear();
    plan.timeRemap = {{0, 3, 1}};
    plan.narration = NarrationPlan{"/recordings/moved.mirvo/narration.wav", 0, 0};
    sound = mix(plan, 6.0, bundle.path());
    ASSERT_TRUE(sound.has_value());
    EXPECT_EQ(firstNonZero(sound->left), 88201u);  // the ramp's first sample is silent
    for (int k = 0; k < 600; ++k) {
        const float gain = std::min(static_cast<float>(k) / 264, 1.0f);
        ASSERT_NEAR(sound->left[88200 + k], std::tanh(gain * heard(0.5f)), 1e-6) << k;
    }
}

TEST(AudioMixer, EffectsAddWithinTheMixAndUnknownKindsAreIgnored) {
    TempDir bundle;
    struct Case {
        const char* name;
        std::vector<SFXCue> cues;
    };
    const Case cases[] = {
        {"starts before the mix", {{-0.03, "click", 1}}},
        {"runs past the end", {{0.95, "whoosh", 0.5}}},
        {"overlapping cues add up", {{0.2, "click", 1}, {0.2, "click", 1}, {0.21, "whoosh", 2}}},
        {"other kinds play nothing", {{0.1, "snap", 1}, {0.1, "Click", 1}, {0.1, "", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditPlan plan;
        plan.sfx = c.cues;
        const auto sound = mix(plan, 1.0, bundle.path());
        ASSERT_TRUE(sound.has_value());

        std::vector<float> want(44100, 0.0f);
        for (const SFXCue& cue : c.cues) {
            if (cue.kind != "click" && cue.kind != "whoosh") continue;
            const bool click = cue.kind == "click";
            const std::vector<float>& table = click ? clickSFX() : whooshSFX();
            const float amplitude = (click ? 0.45f : 0.22f) * static_cast<float>(cue.gain);
            const auto start = static_cast<long>(std::trunc(cue.tOut * kRate));
            for (long j = 0; j < static_cast<long>(table.size()); ++j)
                if (start + j >= 0 && start + j < 44100)
                    want[static_cast<std::size_t>(start + j)] += amplitude * table[std::size_t(j)];
        }
        for (std::size_t i = 0; i < want.size(); ++i) {
            ASSERT_NEAR(sound->left[i], std::tanh(want[i]), 1e-6) << i;
            ASSERT_EQ(sound->right[i], sound->left[i]) << i;
        }
    }
}

TEST(AudioMixer, MusicPlaysFromItsOffsetWithGainAndFadesUntilItOrTheMixEnds) {
    TempDir bundle;
    const fs::path file = bundle.path() / "music.wav";
    writeSignal(file, kRate, 2, kRate, rampValue);  // one second

    struct Case {
        const char* name;
        double gainDb, sourceOffset, fadeIn, fadeOut;
        std::optional<double> playDuration;
        double duration;
        std::size_t start;    // the music's sample heard first
        std::size_t stopsAt;  // the first silent mix sample
        std::function<double(double)> gain;
    };
    const auto full = [](double) { return 1.0; };
    const Case cases[] = {
        {"fades of 0 keep full gain to the end", 0, 0, 0, 0, {}, 0.5, 0, 22050, full},
        {"music shorter than the video stops without a fade", 0, 0, 0, 0.5, {}, 2, 0, 44100, full},
        {"an offset skips into the file", 0, 0.25, 0, 0, {}, 2, 11025, 33075, full},
        {"an offset beyond the file adds nothing", 0, 2, 0, 0, {}, 2, 0, 0, full},
        {"gain and play duration", -6, 0, 0, 0, 0.25, 2, 0, 11025,
         [](double) { return std::pow(10.0, -6.0 / 20); }},
        {"linear fades in and out",
         0,
         0,
         0.2,
         0.3,
         {},
         0.8,
         0,
         35280,
         [](double t) {
             return (t < 0.2 ? t / 0.2 : 1.0) * (0.8 - t < 0.3 ? (0.8 - t) / 0.3 : 1.0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditPlan plan;
        plan.music = musicFrom(file);
        plan.music->gainDb = c.gainDb;
        plan.music->sourceOffset = c.sourceOffset;
        plan.music->fadeIn = c.fadeIn;
        plan.music->fadeOut = c.fadeOut;
        plan.music->playDuration = c.playDuration;
        const auto sound = mix(plan, c.duration, bundle.path());
        ASSERT_TRUE(sound.has_value());
        for (std::size_t i = 0; i < sound->left.size(); ++i) {
            const int source = static_cast<int>(c.start + i);
            const double g = i < c.stopsAt ? c.gain(double(i) / kRate) : 0.0;
            ASSERT_NEAR(sound->left[i], std::tanh(g * heard(rampValue(source, 0))), 2e-6) << i;
            ASSERT_NEAR(sound->right[i], std::tanh(g * heard(rampValue(source, 1))), 2e-6) << i;
        }
    }
}

TEST(AudioMixer, DuckPointsLowerTheMusicSmoothlyOverATenthOfASecond) {
    TempDir bundle;
    const fs::path file = bundle.path() / "music.wav";
    writeConstant(file, 0.5f, 10.5);
    EditPlan plan;
    plan.titleCard = titleCard(1.0);
    plan.music = musicFrom(file);
    plan.music->duckPoints = {{8, 0}, {5, -12}};  // applied in time order
    const auto sound = mix(plan, 10.0, bundle.path());
    ASSERT_TRUE(sound.has_value());
    const std::vector<float>& left = sound->left;

    const float loud = std::tanh(heard(0.5f));
    const float ducked = std::tanh(std::pow(10.0f, -12.0f / 20) * heard(0.5f));
    const std::size_t step = 6 * kRate;  // tOut 5 behind a 1 s card
    EXPECT_EQ(left[step - 1], loud);
    for (std::size_t i = step; i < step + 4409; ++i) ASSERT_LT(left[i + 1], left[i]) << i;
    EXPECT_LT(left[step], loud);
    EXPECT_GT(left[step + 4408], ducked + 1e-6f);
    for (std::size_t i = step + 4409; i < step + 6000; ++i) ASSERT_NEAR(left[i], ducked, 1e-6);
    // Back to 0 dB from tOut 8, reached 4,410 samples later.
    EXPECT_NEAR(left[9 * kRate + 4409], loud, 1e-6);
    EXPECT_LT(left[9 * kRate + 4408], loud);
}

TEST(AudioMixer, LoadStereoCopiesStereoAt44kAndConvertsOtherFiles) {
    TempDir dir;
    const fs::path stereo = dir.path() / "stereo.wav";
    writeSignal(stereo, 10000, 2, kRate, rampValue);
    const Stereo copied = loadStereo(stereo);
    ASSERT_EQ(copied.left.size(), 10000u);
    ASSERT_EQ(copied.right.size(), 10000u);
    for (int f = 0; f < 10000; ++f) {
        ASSERT_EQ(copied.left[std::size_t(f)], heard(rampValue(f, 0))) << f;
        ASSERT_EQ(copied.right[std::size_t(f)], heard(rampValue(f, 1))) << f;
    }

    const fs::path mono = dir.path() / "mono48k.wav";
    auto sine = [](double t) { return 0.5 * std::sin(2 * std::numbers::pi * 441 * t); };
    writeSignal(mono, 24000, 1, 48000, [&](int f, int) { return float(sine(f / 48000.0)); });
    const Stereo converted = loadStereo(mono);
    EXPECT_NEAR(double(converted.left.size()), 22050, 2);
    EXPECT_EQ(converted.left, converted.right);  // one voice at full level on both sides
    for (std::size_t f = 100; f + 100 < converted.left.size(); ++f)
        ASSERT_NEAR(converted.left[f], sine(double(f) / kRate), 3e-3) << f;

    EXPECT_THROW(loadStereo(dir.path() / "missing.wav"), platform::MediaError);
}

TEST(AudioMixer, SideFilesAreLookedUpInTheBundleByNameOnly) {
    TempDir root;
    const fs::path bundle = root.path() / "rec.mirvo";
    fs::create_directories(bundle);
    writeConstant(bundle / "voice.wav", 0.2f, 0.2);
    writeConstant(root.path() / "elsewhere.wav", 0.6f, 0.2);

    struct Case {
        std::string file;
        float level;  // 0: the mix fails
    };
    const Case cases[] = {
        {(bundle / "voice.wav").string(), 0.2f},  // a file where the plan says, in the bundle
        {"/no/such/folder/voice.wav", 0.2f},      // moved: the bundle's copy
        {"../elsewhere.wav", 0},                  // never outside the bundle
        {(root.path() / "elsewhere.wav").string(), 0},
        {(bundle / ".." / "elsewhere.wav").string(), 0},
        {"/no/such/folder/elsewhere.wav", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EditPlan plan;
        plan.music = MusicPlan{c.file};
        if (c.level == 0) {
            EXPECT_THROW(mix(plan, 0.1, bundle), platform::MediaError);
            EXPECT_TRUE(waveform(plan, 0.1, bundle, 10).empty());
            continue;
        }
        const auto sound = mix(plan, 0.1, bundle);
        ASSERT_TRUE(sound.has_value());
        EXPECT_NEAR(sound->left[100], std::tanh(heard(c.level)), 1e-6);
    }
}

TEST(AudioMixer, SideTracksAreHeardOnlyAtNormalSpeedFromTheirOffset) {
    TempDir bundle;
    const fs::path file = bundle.path() / "side.wav";
    writeSignal(file, 7 * kRate, 2, kRate, rampValue);
    // Cuts between the segments, so no speed ramps: the sped-up segment moves the next one by
    // half its source length.
    EditPlan base;
    base.timeRemap = {{0, 1, 1}, {2, 4, 2}, {5, 6, 1}};
    const NarrationPlan track{file.string(), 0.5, 0};

    for (bool narration : {true, false}) {
        SCOPED_TRACE(narration ? "narration" : "system audio");
        EditPlan plan = base;
        (narration ? plan.narration : plan.systemAudio) = track;
        const auto sound = mix(plan, 4.0, bundle.path());
        ASSERT_TRUE(sound.has_value());
        const std::vector<float>& left = sound->left;
        auto expect = [&](std::size_t at, int source, float gain) {
            EXPECT_NEAR(left[at], std::tanh(gain * heard(rampValue(source, 0))), 1e-6) << at;
            EXPECT_EQ(sound->right[at], -left[at]) << at;
        };
        auto silent = [&](std::size_t from, std::size_t to) {
            for (std::size_t i = from; i < to; ++i) ASSERT_EQ(left[i], 0.0f) << i;
        };
        // Source 0–1 s: the file starts at source 0.5 s, so only its second half is heard.
        silent(0, 22050);
        expect(22050 + 100, 100, 1);  // the skipped samples counted for the fade-in
        expect(22050 + 1000, 1000, 1);
        expect(44100 - 100, 22050 - 100, 100.0f / 264);
        // Source 2–4 s at speed 2: output 1–2 s stays silent.
        silent(44100, 88201);
        // Source 5–6 s at output 2–3 s, from file time 4.5 s.
        expect(88200 + 100, 198450 + 100, 100.0f / 264);
        expect(88200 + 1000, 198450 + 1000, 1);
        silent(132300, left.size());
    }
}

TEST(AudioMixer, ShortSegmentsNeverReachFullGain) {
    TempDir bundle;
    writeConstant(bundle.path() / "narration.wav", 0.5f, 1.0);
    EditPlan plan;
    plan.timeRemap = {{0, 100.5 / kRate, 1}};  // 100 samples
    plan.narration = NarrationPlan{(bundle.path() / "narration.wav").string(), 0, 0};
    const auto sound = mix(plan, 0.1, bundle.path());
    ASSERT_TRUE(sound.has_value());
    for (int k = 0; k <= 100; ++k) {
        const float gain = static_cast<float>(k) / 264 * (static_cast<float>(100 - k) / 264);
        ASSERT_NEAR(sound->left[std::size_t(k)], std::tanh(gain * heard(0.5f)), 1e-7) << k;
    }
    EXPECT_LT(*std::max_element(sound->left.begin(), sound->left.end()),
              std::tanh(0.04f * heard(0.5f)));
}

// Plans whose stretches at normal speed are joined to sped-up ones, so that the picture eases
// its speed through every join.
struct SpeedUpCase {
    const char* name;
    std::vector<SpeedSegment> timeRemap;
};

std::vector<SpeedUpCase> speedUpCases() {
    SpeedUpCase typing{"ten typing runs at triple speed", {{0, 1, 1}}};
    for (int i = 0; i < 10; ++i) {
        const double t = 1 + 4 * i;
        typing.timeRemap.push_back({t, t + 3, 3});
        typing.timeRemap.push_back({t + 3, t + 4, 1});
    }
    return {typing,
            {"long stretches between two speed-ups",
             {{0, 5, 1}, {5, 8, 2.4}, {8, 13, 1}, {13, 16, 2.4}, {16, 21, 1}}}};
}

TEST(AudioMixer, NarrationStaysWithThePictureAcrossSpeedUps) {
    for (const SpeedUpCase& c : speedUpCases()) {
        SCOPED_TRACE(c.name);
        TempDir bundle;
        EditPlan plan;
        plan.titleCard = titleCard(1.0);
        plan.timeRemap = c.timeRemap;

        // Short bursts through every normal stretch: just inside both ends (past the 264-sample
        // fades, within the speed ramps), a quarter and a half of the way, and near the end.
        struct Burst {
            double source;
            double rampAllowance;  // how far the picture's own speed ramp may move it
        };
        std::vector<Burst> bursts;
        for (std::size_t i = 0; i < plan.timeRemap.size(); ++i) {
            const SpeedSegment& s = plan.timeRemap[i];
            if (s.speed != 1) continue;
            const double length = s.sourceEnd - s.sourceStart;
            // A joined ramp takes at most min(length / 3, 0.35 / 2) of source time and eases the
            // rate from the mean of both rates, so it moves the picture by at most half the
            // ramp's length times the rate's change.
            const double ramp = std::min(length / 3, 0.35 / 2);
            auto allowance = [&](std::size_t neighbour) {
                return ramp * (1 - 1 / plan.timeRemap[neighbour].speed) / 2;
            };
            const double before = i > 0 ? allowance(i - 1) : 0;
            const double after = i + 1 < plan.timeRemap.size() ? allowance(i + 1) : 0;
            bursts.push_back({s.sourceStart + 0.01, before});
            bursts.push_back({s.sourceStart + length / 4, 0});
            bursts.push_back({s.sourceStart + length / 2, 0});
            bursts.push_back({s.sourceEnd - std::min(0.5, length / 4), 0});
            bursts.push_back({s.sourceEnd - 0.01, after});
        }
        const double sourceEnd = plan.timeRemap.back().sourceEnd;
        const int frames = static_cast<int>(sourceEnd * kRate) + kRate;
        writeSignal(bundle.path() / "narration.wav", frames, 1, kRate, [&](int f, int) {
            for (const Burst& b : bursts) {
                const int start = static_cast<int>(std::lround(b.source * kRate));
                if (f >= start && f < start + 100) return 0.5f;
            }
            return 0.0f;
        });
        plan.narration = NarrationPlan{(bundle.path() / "narration.wav").string(), 0, 0};

        const RemapCurve curve(plan.timeRemap, 0.35);
        const auto sound = mix(plan, 1 + curve.outputDuration() + 0.5, bundle.path());
        ASSERT_TRUE(sound.has_value());
        std::vector<double> onsets;
        for (std::size_t i = 1; i < sound->left.size(); ++i)
            if (sound->left[i] > 0.1f && sound->left[i - 1] <= 0.1f)
                onsets.push_back(double(i) / kRate);
        ASSERT_EQ(onsets.size(), bursts.size());

        for (std::size_t n = 0; n < bursts.size(); ++n) {
            const double picture = 1 + curve.outputTime(bursts[n].source);
            // Two samples for the truncations; where the picture plays at speed 1, nothing else.
            EXPECT_NEAR(onsets[n], picture, bursts[n].rampAllowance + 2.0 / kRate)
                << "burst at source " << bursts[n].source;
        }
        // Laid at plain segment lengths, the last stretch would be heard far from its picture.
        const double last = plan.timeRemap.back().sourceStart;
        EXPECT_GT(std::abs(plan.outputTime(last) - curve.outputTime(last)), 0.1);
    }
}

TEST(AudioMixer, LoudSumsAreSoftClipped) {
    TempDir bundle;
    const fs::path file = bundle.path() / "loud.wav";
    writeConstant(file, 0.75f, 1.0);
    const double doubled = 20 * std::log10(2.0);
    EditPlan plan;
    plan.timeRemap = {{0, 1, 1}};
    plan.music = musicFrom(file);
    plan.music->gainDb = doubled;
    plan.narration = NarrationPlan{file.string(), 0, doubled};
    const auto sound = mix(plan, 1.0, bundle.path());
    ASSERT_TRUE(sound.has_value());
    EXPECT_NEAR(sound->left[22050], std::tanh(3.0), 1e-5);
    EXPECT_NEAR(sound->left[22050], 0.995, 5e-4);
    EXPECT_EQ(sound->right[22050], sound->left[22050]);
}

// The waveform is made from outlines of 220-sample blocks, never from the mix: a bin holds at
// least the mix's own peak and, where one source sounds at a time, no more than the mix's peak over
// the blocks the bin touches.
TEST(AudioMixer, WaveformHoldsTheMixsPeakOfEachBinToTheBlock) {
    TempDir bundle;
    EditPlan plan;
    plan.sfx = {{0.0, "click", 1}, {0.5, "whoosh", 1}};
    struct Case {
        double duration;
        int bins;
    };
    // 1 s in 100 bins, and 5 samples in 10 bins (each bin still reads a sample).
    for (const Case& c : {Case{1.0, 100}, Case{5.5 / kRate, 10}, Case{1.0, 7}}) {
        SCOPED_TRACE(c.bins);
        const auto sound = mix(plan, c.duration, bundle.path());
        ASSERT_TRUE(sound.has_value());
        const std::vector<float> peaks = waveform(plan, c.duration, bundle.path(), c.bins);
        ASSERT_EQ(peaks.size(), std::size_t(c.bins));
        const long n = static_cast<long>(sound->left.size());
        const auto peakOf = [&](long first, long last) {
            float peak = 0;
            for (long i = std::max(first, 0L); i < std::min(last, n); ++i)
                peak = std::max({peak, std::abs(sound->left[std::size_t(i)]),
                                 std::abs(sound->right[std::size_t(i)])});
            return peak;
        };
        for (long b = 0; b < c.bins; ++b) {
            const long first = n * b / c.bins;
            const long last = std::max(n * (b + 1) / c.bins, first + 1);
            EXPECT_GE(peaks[std::size_t(b)], peakOf(first, last) - 1e-6f) << b;
            EXPECT_LE(peaks[std::size_t(b)],
                      peakOf(first / 220 * 220, (last + 219) / 220 * 220) + 1e-6f)
                << b;
        }
    }
    EXPECT_TRUE(waveform(plan, 1.0, bundle.path(), 0).empty());
    EXPECT_TRUE(waveform(plan, 1.0, bundle.path(), -1).empty());
}

// Music and narration together: each bin at least the mix's peak, at most the limited sum of the
// two sources' own peaks; and a file changed on disk is read again, not taken from the outline
// kept of it.
TEST(AudioMixer, WaveformOfSourcesTogetherBoundsTheMixAndFollowsAChangedFile) {
    TempDir bundle;
    const fs::path music = bundle.path() / "music.wav", voice = bundle.path() / "voice.wav";
    writeConstant(music, 0.3f, 2.0);
    writeConstant(voice, 0.4f, 2.0);
    EditPlan plan;
    plan.timeRemap = {{0, 1, 1}, {1, 2, 3}};
    plan.music = musicFrom(music);
    plan.narration = NarrationPlan{voice.string(), 0, 0};
    const double duration = plan.outputDuration();
    const auto sound = mix(plan, duration, bundle.path());
    ASSERT_TRUE(sound.has_value());
    const int bins = 40;
    const std::vector<float> peaks = waveform(plan, duration, bundle.path(), bins);
    ASSERT_EQ(peaks.size(), std::size_t(bins));
    const long n = static_cast<long>(sound->left.size());
    for (long b = 0; b < bins; ++b) {
        float want = 0;
        for (long i = n * b / bins; i < n * (b + 1) / bins; ++i)
            want = std::max(want, std::abs(sound->left[std::size_t(i)]));
        EXPECT_GE(peaks[std::size_t(b)], want - 1e-6f) << b;
        EXPECT_LE(peaks[std::size_t(b)], std::tanh(0.3f + 0.4f) + 1e-6f) << b;
    }
    // The narration is laid only where the picture plays at speed 1.
    EXPECT_NEAR(peaks.front(), std::tanh(0.3f + 0.4f), 1e-3);
    EXPECT_NEAR(peaks.back(), std::tanh(0.3f), 1e-3);

    // Louder narration under the same name, written a moment later.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    writeConstant(voice, 0.6f, 2.0);
    EXPECT_NEAR(waveform(plan, duration, bundle.path(), bins).front(), std::tanh(0.3f + 0.6f),
                1e-3);
    // Asked to stop, it gives nothing.
    const std::atomic<bool> cancel{true};
    EXPECT_TRUE(waveform(plan, duration, bundle.path(), bins, &cancel).empty());
}

// Noise that keeps the AAC encoder at its full bit rate.
void writeNoise(const fs::path& file, double seconds) {
    std::uint32_t state = 7;
    writeSignal(file, static_cast<int>(seconds * kRate), 2, kRate, [&](int, int) {
        state = state * 1664525u + 1013904223u;
        return 0.3f * static_cast<float>(static_cast<std::int32_t>(state)) / 2147483648.0f;
    });
}

EditPlan noisyPlan(const fs::path& music) {
    EditPlan plan;
    plan.music = musicFrom(music);
    plan.sfx = {{0.5, "click", 1}};
    return plan;
}

TEST(AudioMixer, RenderSoundtrackWritesTheMixAsAac) {
    if (!tools::haveMediaTools()) GTEST_SKIP() << "ffprobe is not installed";
    TempDir bundle;
    writeNoise(bundle.path() / "music.wav", 3.0);
    const EditPlan plan = noisyPlan(bundle.path() / "music.wav");
    const fs::path destination = bundle.path() / "Demo.soundtrack.m4a";
    std::ofstream(destination) << "an older file";

    renderSoundtrack(plan, 2.5, bundle.path(), destination);

    const auto probed = tools::probe(destination);
    EXPECT_EQ(probed["format"]["tags"]["major_brand"], "M4A ");
    const auto audio = tools::streamOf(probed, "audio");
    ASSERT_FALSE(audio.is_null());
    EXPECT_EQ(audio["codec_name"], "aac");
    EXPECT_EQ(audio["sample_rate"], "44100");
    EXPECT_EQ(audio["channels"], 2);
    EXPECT_EQ(audio["duration_ts"], 110250);
    EXPECT_NEAR(std::stod(audio["bit_rate"].get<std::string>()), 256000, 0.1 * 256000);

    const platform::DecodedAudio decoded = platform::decodeAudioFile(destination);
    EXPECT_EQ(decoded.channels, 2);
    EXPECT_EQ(decoded.sampleRate, kRate);
    EXPECT_GE(decoded.frameCount(), 110250u);
    EXPECT_LT(decoded.frameCount(), 110250u + 1024);
    // Lossy but in time: the encoder drops the top of the band (about a tenth of white noise's
    // power), while a shift of one sample would leave an error twice as large as the sound.
    const auto sound = mix(plan, 2.5, bundle.path());
    double error = 0;
    double power = 0;
    for (std::size_t f = 0; f < sound->left.size(); ++f) {
        error += std::pow(decoded.samples[2 * f] - sound->left[f], 2);
        power += std::pow(sound->left[f], 2);
    }
    EXPECT_LT(error, 0.2 * power);
}

class AudioMixerMux : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!tools::haveMediaTools()) GTEST_SKIP() << "ffmpeg and ffprobe are not installed";
        tools::makeTestVideo(m_video, 2.0);
        writeNoise(m_dir.path() / "music.wav", 3.0);
        renderSoundtrack(noisyPlan(m_dir.path() / "music.wav"), 3.0, m_dir.path(), m_sound);
    }
    TempDir m_dir;
    fs::path m_video = m_dir.path() / "Demo.video.mp4";
    fs::path m_sound = m_dir.path() / "Demo.soundtrack.m4a";
    fs::path m_movie = m_dir.path() / "Demo.mp4";
};

TEST_F(AudioMixerMux, JoinsTheVideoAndTheSoundtrackCutToTheVideosLength) {
    std::ofstream(m_movie) << "an older file";
    mux(m_video, m_sound, m_movie);

    const auto probed = tools::probe(m_movie);
    ASSERT_EQ(probed["streams"].size(), 2u);
    const auto video = tools::streamOf(probed, "video");
    const auto audio = tools::streamOf(probed, "audio");
    EXPECT_EQ(tools::codecParameters(video),
              tools::codecParameters(tools::streamOf(tools::probe(m_video), "video")));
    EXPECT_EQ(tools::codecParameters(audio),
              tools::codecParameters(tools::streamOf(tools::probe(m_sound), "audio")));
    EXPECT_EQ(video["codec_name"], "h264");
    EXPECT_EQ(audio["codec_name"], "aac");
    const double videoSeconds = std::stod(video["duration"].get<std::string>());
    const double audioSeconds = std::stod(audio["duration"].get<std::string>());
    EXPECT_NEAR(videoSeconds, 2.0, 1e-6);
    EXPECT_NEAR(audioSeconds, videoSeconds, 1024.0 / kRate);
    EXPECT_LE(audioSeconds, videoSeconds + 1e-6);
    EXPECT_TRUE(fs::exists(m_video));
    EXPECT_TRUE(fs::exists(m_sound));
}

TEST_F(AudioMixerMux, AnInputWithoutItsStreamFailsWithCode13) {
    struct Case {
        fs::path video, audio;
    };
    for (const Case& c : {Case{m_sound, m_sound}, Case{m_video, m_video}}) {
        try {
            mux(c.video, c.audio, m_movie);
            ADD_FAILURE() << "joined " << c.video << " and " << c.audio;
        } catch (const mirvo::Error& e) {
            EXPECT_EQ(e.code(), 13);
        }
        EXPECT_FALSE(fs::exists(m_movie));
    }
    // A soundtrack that was never written fails with the platform's error.
    EXPECT_THROW(mux(m_video, m_dir.path() / "none.m4a", m_movie), platform::MediaError);
}

}  // namespace
