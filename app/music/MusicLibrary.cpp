#include "app/music/MusicLibrary.h"
#include "app/model/system/WorkPool.h"

#include <QFile>
#include <QStandardPaths>
#include <QThreadPool>
#include <QtGlobal>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <utility>

#include "core/FileIO.h"
#include "platform/media/AacWriter.h"

namespace mirvo::app::MusicLibrary {
namespace {

namespace fs = std::filesystem;

constexpr double kRate = kSampleRate;
constexpr int kKickSamples = 12'348;           // 0.28 s
constexpr int kHatSamples = 2'205;             // 0.05 s
constexpr std::int64_t kFadeSamples = 17'640;  // 0.4 s
constexpr std::uint32_t kNoiseSeed = 0x9E37'79B9;
// Picking a track is something the user waits for: ahead of analyses queued on the same pool.
constexpr int kUserInitiatedPriority = 1;

// Every hit of a layer starts at trunc(t × rate) for t = first, first + step, … while t < end,
// by repeated addition so that the hit times are exactly those of the track's definition.
std::vector<std::int64_t> hitStarts(double first, double step, double end) {
    std::vector<std::int64_t> starts;
    for (double t = first; t < end; t += step)
        starts.push_back(static_cast<std::int64_t>(std::trunc(t * kRate)));
    return starts;
}

// Adds `shape` into `channel` from `start` on, skipping what falls outside the buffer.
void addAt(std::vector<float>& channel, std::int64_t start, std::span<const float> shape,
           float weight = 1) {
    const auto n = static_cast<std::int64_t>(channel.size());
    const std::int64_t from = std::max<std::int64_t>(0, -start);
    const std::int64_t to =
        std::min<std::int64_t>(static_cast<std::int64_t>(shape.size()), n - start);
    for (std::int64_t i = from; i < to; ++i)
        channel[static_cast<std::size_t>(start + i)] += weight * shape[static_cast<std::size_t>(i)];
}

// Every kick is the same sound, so it is computed once (double maths, rounded to float).
std::vector<float> kickShape() {
    std::vector<float> shape(kKickSamples);
    for (int i = 0; i < kKickSamples; ++i) {
        const double x = i / kRate;
        const double v = 0.8 * std::exp(-16 * x) *
                         std::sin(2 * std::numbers::pi * x * (52 + 120 * std::exp(-18 * x)));
        shape[static_cast<std::size_t>(i)] = static_cast<float>(v);
    }
    return shape;
}

// A bass note depends only on its pitch: its low-pass memory starts at 0 with every note.
std::vector<float> noteShape(double semitones, std::int64_t length) {
    const double ratio = std::pow(2.0, semitones / 12);
    std::vector<float> shape(static_cast<std::size_t>(length));
    float lp = 0;
    for (std::int64_t i = 0; i < length; ++i) {
        const double x = static_cast<double>(i) / kRate;
        const double phase = 55 * ratio * x;
        const double saw = 2 * (phase - std::trunc(phase)) - 1;
        lp = 0.92f * lp + 0.08f * static_cast<float>(saw);
        const double v = std::exp(-2.2 * x) * std::min(40 * x, 1.0) * lp * 0.5;
        shape[static_cast<std::size_t>(i)] = static_cast<float>(v);
    }
    return shape;
}

// The hi-hats' noise runs on from hit to hit, so unlike the other layers each hit is new.
void addHats(Synthesis& s, std::span<const std::int64_t> starts) {
    float envelope[kHatSamples];
    for (int i = 0; i < kHatSamples; ++i)
        envelope[i] = static_cast<float>(std::exp(-60.0 * i / kRate));
    const auto n = static_cast<std::int64_t>(s.left.size());
    std::uint32_t state = kNoiseSeed;
    for (const std::int64_t start : starts) {
        float lp = 0;
        for (int i = 0; i < kHatSamples; ++i) {
            state = state * 1'664'525u + 1'013'904'223u;  // wraps modulo 2^32
            const float noise =
                static_cast<float>(static_cast<std::int32_t>(state)) / 2147483648.0f;
            const float h = (noise - lp) * envelope[i] * 0.16f;
            const std::int64_t j = start + i;
            if (j >= 0 && j < n) {
                s.left[static_cast<std::size_t>(j)] += 0.9f * h;
                s.right[static_cast<std::size_t>(j)] += 1.1f * h;
            }
            lp = 0.7f * lp + 0.3f * noise;
        }
    }
}

// Fades of 0.4 s at both ends (the end's fade wins where they meet) and a soft clip; no
// normalisation.
void master(std::vector<float>& channel) {
    const auto n = static_cast<std::int64_t>(channel.size());
    for (std::int64_t j = 0; j < n; ++j) {
        double g = 1;
        if (j < kFadeSamples) g = static_cast<double>(j) / kFadeSamples;
        if (n - j < kFadeSamples) g = static_cast<double>(n - j) / kFadeSamples;
        float& sample = channel[static_cast<std::size_t>(j)];
        sample = static_cast<float>(g * std::tanh(0.9 * sample));
    }
}

}  // namespace

fs::path Track::url() const {
    return dir() / (QFile::encodeName(id).toStdString() + ".m4a");
}

bool Track::exists() const {
    std::error_code ignored;
    return fs::exists(url(), ignored);
}

const std::vector<Track>& all() {
    static const std::vector<Track> tracks = {
        {"pulse", "Pulse", 120, {0, 0, 3, 5}, 0.5},
        {"glide", "Glide", 100, {0, -2, 0, 7}, 1},
        {"sprint", "Sprint", 128, {0, 5, 3, 10}, 0.25},
    };
    return tracks;
}

fs::path dir() {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const fs::path folder = fs::path(QFile::encodeName(data).toStdString()) / "Mirvo" / "Music";
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    return folder;
}

Synthesis synthesize(const Track& track, double seconds) {
    // A tempo or spacing of 0 would place hits forever.
    if (!(track.bpm > 0) || !(track.hatEvery > 0) || track.bass.empty())
        throw std::invalid_argument("a track needs a tempo, a hi-hat spacing and a bass line");
    const auto n = static_cast<std::size_t>(std::max(0.0, std::trunc(seconds * kRate)));
    const double beat = 60 / track.bpm;

    Synthesis s;
    s.left.assign(n, 0.0f);
    s.right.assign(n, 0.0f);

    s.kickStarts = hitStarts(0, beat, seconds - 0.5);
    const std::vector<float> kick = kickShape();
    for (const std::int64_t start : s.kickStarts) {
        addAt(s.left, start, kick);
        addAt(s.right, start, kick);
    }

    s.hatStarts = hitStarts(beat / 2, beat * track.hatEvery, seconds - 0.2);
    addHats(s, s.hatStarts);

    s.noteLength = static_cast<std::int64_t>(std::trunc(beat * 0.9 * kRate));
    s.noteStarts = hitStarts(0, beat, seconds - 0.5);
    std::vector<std::vector<float>> notes;
    for (const double semitones : track.bass) notes.push_back(noteShape(semitones, s.noteLength));
    for (std::size_t k = 0; k < s.noteStarts.size(); ++k) {
        const std::vector<float>& note = notes[k % notes.size()];
        addAt(s.left, s.noteStarts[k], note);
        addAt(s.right, s.noteStarts[k], note);
    }

    master(s.left);
    master(s.right);
    return s;
}

void generate(const Track& track, const fs::path& file, double seconds, const Writer& write) {
    const Synthesis s = synthesize(track, seconds);
    const std::span<const float> channels[] = {s.left, s.right};
    // Written beside the track and renamed once whole: a write that fails part-way must not
    // leave a file that ensure would take as done for good.
    ScratchFile scratch = ScratchFile::createFresh(partialPath(file));
    if (write)
        write(scratch.path(), channels, kSampleRate, kBitRate);
    else
        platform::writeAacFile(scratch.path(), channels, kSampleRate, kBitRate);
    // On disk before the rename: after a crash a track file is either complete or absent.
    flushToDisk(scratch.path());
    scratch.moveTo(file);
}

fs::path ensure(const Track& track, const Writer& write) {
    const fs::path file = track.url();
    std::error_code ignored;
    if (!fs::exists(file, ignored)) generate(track, file, kTrackSeconds, write);
    return file;
}

void ensureInBackground(const Track& track, QueuedResults results,
                        std::function<void(std::optional<fs::path>)> done) {
    workPool()->start(
        [track, results = std::move(results), done = std::move(done)] {
            std::optional<fs::path> file;
            try {
                file = ensure(track);
            } catch (const std::exception& error) {
                qWarning("Could not make the track %s: %s", qUtf8Printable(track.name),
                         error.what());
            }
            results.post([done, file] { done(file); });
        },
        kUserInitiatedPriority);
}

}  // namespace mirvo::app::MusicLibrary
