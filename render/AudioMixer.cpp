#include "AudioMixer.h"

#include "core/SessionBundle.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <numbers>
#include <span>
#include <stdexcept>
#include <string>
#include <system_error>

#include "core/Error.h"
#include "core/Numeric.h"
#include "core/RemapCurve.h"
#include "platform/media/AacWriter.h"
#include "platform/media/DecodedAudio.h"
#include "platform/media/MediaError.h"
#include "platform/media/Remux.h"
#include "platform/media/Resample.h"
#include "render/SoundEnvelope.h"

namespace mirvo::AudioMixer {

namespace {

constexpr int kRate = 44100;
constexpr std::int64_t kBitRate = 256000;
// Laid side-track segments fade in and out over 264 samples (about 6 ms) so that cuts do not click.
constexpr std::int64_t kSegmentRamp = 264;
// Duck steps are smoothed by a trailing mean over 0.1 s.
constexpr std::int64_t kDuckWindow = 4410;
// Sound files and soundtracks are limited to 32-bit frame counts.
constexpr std::int64_t kMaxFrames = 0xFFFFFFFF;
// Sample indices are kept well inside int64 so that sums of two never overflow; no plan reaches
// this (about 6,000 years of sound).
constexpr double kIndexLimit = 9007199254740992.0;  // 2^53

constexpr int kMissingStream = 13;
constexpr int kCannotJoin = 14;

constexpr float kClickLevel = 0.45f;
constexpr float kWhooshLevel = 0.22f;

// trunc(t × 44,100); NaN and far-off times land at the limits, outside every signal.
std::int64_t sampleIndex(double seconds) {
    const auto limit = static_cast<std::int64_t>(kIndexLimit);
    return clampToInt64(seconds * kSampleRate, -limit, limit);
}

float linearGain(double gainDb) {
    return std::pow(10.0f, static_cast<float>(gainDb) / 20.0f);
}

std::int64_t length(const std::vector<float>& v) {
    return static_cast<std::int64_t>(v.size());
}

// The 32-bit linear congruential generator behind both effects, read as a signed number over
// 2^31: noise in −1…1 that is the same on every run and every machine.
class Noise {
  public:
    explicit Noise(std::uint32_t seed) : m_state(seed) {}
    float next() {
        m_state = m_state * 1664525u + 1013904223u;
        return static_cast<float>(static_cast<std::int32_t>(m_state)) / 2147483648.0f;
    }

  private:
    std::uint32_t m_state;
};

std::vector<float> makeClick() {
    constexpr double kTwoPi = 2 * std::numbers::pi;
    std::vector<float> table(2646);
    Noise noise(12345);
    float filtered = 0;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        // A bright tick over a low knock, each decaying at its own rate, with a burst of
        // lightly smoothed noise for the attack.
        const double tone = 0.5 * std::sin(kTwoPi * 1900 * t) * std::exp(-260 * t) +
                            0.45 * std::sin(kTwoPi * 240 * t) * std::exp(-120 * t);
        filtered = filtered * 0.55f + noise.next() * 0.45f;
        table[i] = static_cast<float>(tone + 0.25 * std::exp(-420 * t) * filtered);
    }
    return table;
}

std::vector<float> makeWhoosh() {
    constexpr std::size_t kLength = 16758;
    std::vector<float> table(kLength);
    Noise noise(67890);
    float a = 0;
    float b = 0;
    for (std::size_t i = 0; i < kLength; ++i) {
        const float n = noise.next();
        const double env = std::sin(std::numbers::pi * static_cast<double>(i) / kLength);
        // Two one-pole filters with a corner that sweeps up and back under the envelope: their
        // difference is a band of noise that rises and falls.
        const auto c = static_cast<float>(
            std::min((300 + 1100 * env) * (2 * std::numbers::pi) / kSampleRate, 0.95));
        a = a + (n - a) * c;
        b = b + 0.5f * c * (a - b);
        table[i] = (a - b) * static_cast<float>(std::pow(env, 1.6)) * 1.6f;
    }
    return table;
}

Stereo split(const platform::DecodedAudio& audio) {
    const std::size_t frames = audio.frameCount();
    Stereo out;
    out.left.resize(frames);
    out.right.resize(frames);
    for (std::size_t f = 0; f < frames; ++f) {
        out.left[f] = audio.samples[2 * f];
        out.right[f] = audio.samples[2 * f + 1];
    }
    return out;
}

// The music's duck level in dB, one mix sample after another: the step in force (0 dB before
// the first point), smoothed by a trailing mean over kDuckWindow samples. Only the window is held,
// not a level for every sample of the soundtrack.
class DuckLevels {
  public:
    DuckLevels(std::vector<DuckPoint> points, double titleOffset)
        : m_points(std::move(points)),
          m_titleOffset(titleOffset),
          m_window(static_cast<std::size_t>(kDuckWindow), 0.0f) {
        std::stable_sort(m_points.begin(), m_points.end(),
                         [](const DuckPoint& a, const DuckPoint& b) { return a.tOut < b.tOut; });
    }

    // The level of the next sample; the first call answers for sample 0.
    float next() {
        const double t = static_cast<double>(m_sample) / kSampleRate - m_titleOffset;
        while (m_next < m_points.size() && m_points[m_next].tOut <= t)
            m_level = static_cast<float>(m_points[m_next++].gainDb);
        const std::size_t slot = m_sample % m_window.size();
        m_sum += m_level;
        if (m_sample >= m_window.size()) m_sum -= m_window[slot];
        m_window[slot] = m_level;
        ++m_sample;
        return m_sum / static_cast<float>(std::min(m_sample, m_window.size()));
    }

  private:
    std::vector<DuckPoint> m_points;
    double m_titleOffset;
    std::size_t m_next = 0;
    float m_level = 0;
    std::vector<float> m_window;  // the last kDuckWindow steps, as a ring
    float m_sum = 0;
    std::size_t m_sample = 0;
};

void addMusic(const MusicPlan& music, double titleOffset, double duration,
              const std::filesystem::path& bundle, Stereo& sound) {
    const Stereo bed = loadStereo(SessionBundle::resolveSideFile(bundle, music.file));
    DuckLevels duck(music.duckPoints, titleOffset);
    const std::int64_t start = sampleIndex(music.sourceOffset);
    const float base = linearGain(music.gainDb);
    const double end = music.playDuration ? std::min(duration, *music.playDuration) : duration;

    float duckDb = 0;
    float duckGain = 1;
    for (std::int64_t i = 0; i < length(sound.left); ++i) {
        const std::int64_t s = start + i;
        if (s >= length(bed.left)) break;  // no loop, no fade: the file has run out
        const double t = static_cast<double>(i) / kSampleRate;
        const auto u = static_cast<std::size_t>(i);
        if (const float level = duck.next(); level != duckDb) {  // changes only across a step
            duckDb = level;
            duckGain = linearGain(duckDb);
        }
        float g = base * duckGain;
        if (t < music.fadeIn) g *= static_cast<float>(t / music.fadeIn);
        const double rest = end - t;
        if (rest <= 0) break;
        if (rest < music.fadeOut) g *= static_cast<float>(std::max(rest / music.fadeOut, 0.0));
        if (s < 0) continue;  // a negative offset: silence until the file's first sample
        const auto m = static_cast<std::size_t>(s);
        sound.left[u] += g * bed.left[m];
        sound.right[u] += g * bed.right[m];
    }
}

// Adds count samples of `side` from src0 at dst0, with linear ramps of kSegmentRamp samples at
// both ends. Samples that fall outside either signal are skipped but still count for the ramps.
void layRamped(const Stereo& side, std::int64_t src0, std::int64_t count, float gain,
               std::int64_t dst0, Stereo& sound) {
    const std::int64_t first = std::max({std::int64_t{0}, -src0, -dst0});
    const std::int64_t end = std::min({count, length(side.left) - src0, length(sound.left) - dst0});
    for (std::int64_t k = first; k < end; ++k) {
        float g = gain;
        if (k < kSegmentRamp) g *= static_cast<float>(k) / kSegmentRamp;
        if (count - k < kSegmentRamp) g *= static_cast<float>(count - k) / kSegmentRamp;
        const auto s = static_cast<std::size_t>(src0 + k);
        const auto d = static_cast<std::size_t>(dst0 + k);
        sound.left[d] += g * side.left[s];
        sound.right[d] += g * side.right[s];
    }
}

// Where a side track (narration or system audio) is heard: each stretch the edit plays at speed 1
// as `lay(first source sample, first mix sample, sample count)`. The picture eases its speed
// through every join, so plain segment lengths would put the sound ahead of it by about 0.1 s for
// every sped-up stretch before. Each stretch is laid so that it meets the picture at its middle:
// a join's ramp takes at most a third of a stretch, so the middle always plays at the stretch's
// own speed, and so does everything between the two ramps. Anchored at its first sample instead,
// the sound would fall behind the picture by all the time the ramp in saves, for the rest of the
// stretch.
template <class Lay>
void forEachLaidStretch(const NarrationPlan& track, const EditPlan& plan, Lay lay) {
    const RemapCurve curve(plan.timeRemap, kPlanRampDuration);
    for (const SpeedSegment& segment : plan.timeRemap) {
        if (!(std::abs(segment.speed - 1) < 0.01)) continue;  // heard only at normal speed
        const double middle = segment.sourceStart + (segment.sourceEnd - segment.sourceStart) / 2;
        lay(sampleIndex(segment.sourceStart - track.offset),
            sampleIndex(plan.leadIn() + curve.outputTime(middle) - (middle - segment.sourceStart)),
            sampleIndex(segment.sourceEnd - segment.sourceStart));
    }
}

// What a cue plays and how loud; none for a kind the mixer does not know.
struct Effect {
    const std::vector<float>* table;
    float amplitude;
};
std::optional<Effect> effectOf(const SFXCue& cue) {
    const auto gain = static_cast<float>(cue.gain);
    if (cue.kind == "click") return Effect{&clickSFX(), kClickLevel * gain};
    if (cue.kind == "whoosh") return Effect{&whooshSFX(), kWhooshLevel * gain};
    return std::nullopt;
}

void addEffects(const EditPlan& plan, Stereo& sound) {
    for (const SFXCue& cue : plan.sfx) {
        const std::optional<Effect> effect = effectOf(cue);
        if (!effect) continue;
        const std::vector<float>* table = effect->table;
        const std::int64_t start = sampleIndex(plan.leadIn() + cue.tOut);
        const float amplitude = effect->amplitude;
        const std::int64_t first = std::max<std::int64_t>(0, -start);
        const std::int64_t end = std::min(length(*table), length(sound.left) - start);
        for (std::int64_t j = first; j < end; ++j) {
            const float v = amplitude * (*table)[static_cast<std::size_t>(j)];
            const auto d = static_cast<std::size_t>(start + j);
            sound.left[d] += v;
            sound.right[d] += v;
        }
    }
}

void softClip(std::vector<float>& channel) {
    for (float& x : channel) x = std::tanh(x);
}

}  // namespace

const std::vector<float>& clickSFX() {
    static const std::vector<float> table = makeClick();
    return table;
}

const std::vector<float>& whooshSFX() {
    static const std::vector<float> table = makeWhoosh();
    return table;
}

Stereo loadStereo(const std::filesystem::path& file) {
    platform::DecodedAudio audio;
    try {
        audio = platform::decodeAudioFile(file, kMaxFrames);
    } catch (const std::bad_alloc&) {
        throw Error(11);
    } catch (const std::length_error&) {  // more frames than 32 bits count
        throw Error(11);
    }
    if (audio.sampleRate == kSampleRate && audio.channels == 2) return split(audio);

    const double capacity =
        std::trunc(kSampleRate / audio.sampleRate * static_cast<double>(audio.frameCount())) + 1024;
    if (!(capacity <= static_cast<double>(kMaxFrames))) throw Error(12);
    try {
        audio = platform::resample(audio, kRate, 2);
    } catch (const std::bad_alloc&) {
        throw Error(12);
    }
    return split(audio);
}

void overlaySegmentTrack(const NarrationPlan& track, const EditPlan& plan,
                         const std::filesystem::path& bundle, Stereo& sound) {
    const Stereo side = loadStereo(SessionBundle::resolveSideFile(bundle, track.file));
    const float gain = linearGain(track.gainDb);
    forEachLaidStretch(track, plan, [&](std::int64_t src0, std::int64_t dst0, std::int64_t count) {
        layRamped(side, src0, count, gain, dst0, sound);
    });
}

std::optional<Stereo> mix(const EditPlan& plan, double duration,
                          const std::filesystem::path& bundle) {
    const std::optional<std::int64_t> n = toInt64(duration * kSampleRate);
    if (!n || *n < 1) return std::nullopt;
    if (*n > kMaxFrames)
        throw std::length_error("a soundtrack of " + std::to_string(*n) +
                                " samples is longer than the mixer can hold");
    const auto count = static_cast<std::size_t>(*n);
    Stereo sound;
    sound.left.assign(count, 0.0f);
    sound.right.assign(count, 0.0f);
    if (plan.music) addMusic(*plan.music, plan.leadIn(), duration, bundle, sound);
    if (plan.narration) overlaySegmentTrack(*plan.narration, plan, bundle, sound);
    if (plan.systemAudio) overlaySegmentTrack(*plan.systemAudio, plan, bundle, sound);
    addEffects(plan, sound);
    softClip(sound.left);
    softClip(sound.right);
    return sound;
}

void checkSources(const EditPlan& plan, const std::filesystem::path& bundle) {
    const auto probe = [&](const std::string& file) {
        platform::probeAudioFile(SessionBundle::resolveSideFile(bundle, file));
    };
    if (plan.music) probe(plan.music->file);
    if (plan.narration) probe(plan.narration->file);
    if (plan.systemAudio) probe(plan.systemAudio->file);
}

void renderSoundtrack(const EditPlan& plan, double duration, const std::filesystem::path& bundle,
                      const std::filesystem::path& destination) {
    const std::optional<Stereo> sound = mix(plan, duration, bundle);
    if (!sound) return;
    std::error_code ignored;
    std::filesystem::remove(destination, ignored);
    const std::span<const float> channels[] = {sound->left, sound->right};
    platform::writeAacFile(destination, channels, kRate, kBitRate);
}

namespace {

// The waveform's own block: about 5 ms of the soundtrack. Each source adds its peak over the
// block, so a block's level is at least the mix's own peak there, never a sample's worth less.
constexpr std::int64_t kOutlineBlock = 220;

// The loudest duck level in dB that reaches the mix during [t0, t1): the step in force then and
// every step that starts inside, over the trailing mean's window before t0 as well.
class DuckOutline {
  public:
    DuckOutline(std::vector<DuckPoint> points, double titleOffset)
        : m_points(std::move(points)), m_titleOffset(titleOffset) {
        std::stable_sort(m_points.begin(), m_points.end(),
                         [](const DuckPoint& a, const DuckPoint& b) { return a.tOut < b.tOut; });
    }
    // Calls come with growing t0.
    float loudest(double t0, double t1) {
        const double from = t0 - static_cast<double>(kDuckWindow) / kSampleRate - m_titleOffset;
        const double to = t1 - m_titleOffset;
        while (m_next < m_points.size() && m_points[m_next].tOut <= from)
            m_level = static_cast<float>(m_points[m_next++].gainDb);
        float loudest = m_level;
        for (std::size_t i = m_next; i < m_points.size() && m_points[i].tOut < to; ++i)
            loudest = std::max(loudest, static_cast<float>(m_points[i].gainDb));
        return loudest;
    }

  private:
    std::vector<DuckPoint> m_points;
    double m_titleOffset;
    std::size_t m_next = 0;
    float m_level = 0;
};

bool cancelled(const std::atomic<bool>* cancel) {
    return cancel && cancel->load(std::memory_order_relaxed);
}

}  // namespace

std::vector<float> waveform(const EditPlan& plan, double duration,
                            const std::filesystem::path& bundle, int bins,
                            const std::atomic<bool>* cancel) {
    if (bins < 1) return {};
    const std::optional<std::int64_t> total = toInt64(duration * kSampleRate);
    if (!total || *total < 1 || *total > kMaxFrames) return {};
    const std::int64_t n = *total;
    const std::int64_t blocks = (n + kOutlineBlock - 1) / kOutlineBlock;
    // Seconds of the soundtrack at a block's edges.
    const auto edge = [&](std::int64_t block) {
        return static_cast<double>(std::min(block * kOutlineBlock, n)) / kSampleRate;
    };
    std::vector<float> level(static_cast<std::size_t>(blocks), 0.0f);
    try {
        if (const auto& music = plan.music) {
            const auto outline =
                soundEnvelope(SessionBundle::resolveSideFile(bundle, music->file), cancel);
            if (!outline) return {};
            DuckOutline duck(music->duckPoints, plan.leadIn());
            const float base = linearGain(music->gainDb);
            const double end =
                music->playDuration ? std::min(duration, *music->playDuration) : duration;
            // No loop: past the file's end the bed is silent.
            const double fileEnd =
                static_cast<double>(outline->peaks.size()) * outline->blockSeconds;
            float duckDb = 0, duckGain = 1;
            for (std::int64_t k = 0; k < blocks; ++k) {
                const double t0 = edge(k), t1 = edge(k + 1);
                if (t0 >= end || music->sourceOffset + t0 >= fileEnd) break;
                if (const float db = duck.loudest(t0, t1); db != duckDb) {
                    duckDb = db;
                    duckGain = linearGain(db);
                }
                float g = base * duckGain;
                if (t1 < music->fadeIn) g *= static_cast<float>(t1 / music->fadeIn);
                if (end - t0 < music->fadeOut)
                    g *= static_cast<float>(std::max((end - t0) / music->fadeOut, 0.0));
                level[static_cast<std::size_t>(k)] +=
                    g * outline->peak(music->sourceOffset + t0, music->sourceOffset + t1);
            }
        }
        for (const auto* track : {&plan.narration, &plan.systemAudio}) {
            if (!*track) continue;
            const auto outline =
                soundEnvelope(SessionBundle::resolveSideFile(bundle, (*track)->file), cancel);
            if (!outline) return {};
            const float gain = linearGain((*track)->gainDb);
            forEachLaidStretch(
                **track, plan, [&](std::int64_t src0, std::int64_t dst0, std::int64_t count) {
                    const std::int64_t from = std::max<std::int64_t>(dst0, 0);
                    const std::int64_t to = std::min(dst0 + count, n);
                    for (std::int64_t k = from / kOutlineBlock; k * kOutlineBlock < to; ++k) {
                        const std::int64_t a = std::max(k * kOutlineBlock, from);
                        const std::int64_t b = std::min((k + 1) * kOutlineBlock, to);
                        level[static_cast<std::size_t>(k)] +=
                            gain *
                            outline->peak(static_cast<double>(src0 + a - dst0) / kSampleRate,
                                          static_cast<double>(src0 + b - dst0) / kSampleRate);
                    }
                });
        }
        for (const SFXCue& cue : plan.sfx) {
            const std::optional<Effect> effect = effectOf(cue);
            if (!effect) continue;
            const std::vector<float>* table = effect->table;
            const float amplitude = effect->amplitude;
            const std::int64_t start = sampleIndex(plan.leadIn() + cue.tOut);
            const std::int64_t from = std::max<std::int64_t>(start, 0);
            const std::int64_t to = std::min(start + length(*table), n);
            for (std::int64_t k = from / kOutlineBlock; k * kOutlineBlock < to; ++k) {
                const std::int64_t a = std::max(k * kOutlineBlock, from);
                const std::int64_t b = std::min((k + 1) * kOutlineBlock, to);
                float peak = 0;
                for (std::int64_t j = a; j < b; ++j)
                    peak = std::max(peak, std::abs((*table)[static_cast<std::size_t>(j - start)]));
                level[static_cast<std::size_t>(k)] += std::abs(amplitude) * peak;
            }
        }
    } catch (...) {  // the timeline shows no waveform rather than an error
        return {};
    }
    if (cancelled(cancel)) return {};
    // The limiter is monotonic: the loudest block of a bin is its peak.
    std::vector<float> peaks(static_cast<std::size_t>(bins));
    for (std::int64_t b = 0; b < bins; ++b) {
        const std::int64_t first = n * b / bins;
        const std::int64_t last = std::max(n * (b + 1) / bins, first + 1);
        const auto begin = level.begin() + static_cast<std::ptrdiff_t>(first / kOutlineBlock);
        const auto end =
            level.begin() + static_cast<std::ptrdiff_t>((last - 1) / kOutlineBlock + 1);
        peaks[static_cast<std::size_t>(b)] = std::tanh(*std::max_element(begin, end));
    }
    return peaks;
}

void mux(const std::filesystem::path& video, const std::filesystem::path& audio,
         const std::filesystem::path& destination) {
    try {
        platform::remux(video, audio, destination);
    } catch (const platform::MediaStartError& e) {
        throw Error(kCannotJoin,
                    std::string("could not join the video and the soundtrack (") + e.what() + ")");
    } catch (const platform::MediaError& e) {
        // The error's own text names the file and the stream it lacks.
        if (e.streamNotFound())
            throw Error(kMissingStream,
                        std::string("the video has no video track or the soundtrack no audio "
                                    "track (") +
                            e.what() + ")");
        throw;
    }
}

}  // namespace mirvo::AudioMixer
