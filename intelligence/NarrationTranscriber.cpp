#include "NarrationTranscriber.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "core/Cancelled.h"
#include "core/FileIO.h"
#include "core/Json.h"
#include "platform/media/AudioReader.h"

namespace mirvo::NarrationTranscriber {

namespace {

namespace fs = std::filesystem;
using platform::AudioReader;
using platform::SpeechRecognizer;

// A stretch of speech in seconds from the file's first sample.
struct Stretch {
    double start = 0;
    double end = 0;
};

// A day of speech, word by word, stays far below this.
constexpr std::size_t kCacheLimit = std::size_t{64} << 20;

constexpr double kWindowSeconds = 0.05;
constexpr double kHangover = 0.5;  // quiet this long (strictly more) ends a stretch
constexpr double kShortestSpeech = 0.3;
constexpr double kShortestSegment = 0.15;
// Longer stretches are decoded in pieces: the recogniser's search grows with the utterance, and
// its words drift on long ones.
constexpr double kLongestUtterance = 15.0;
// Each utterance takes this much of the quiet on either side of its stretch: the recogniser
// normalises its features over the utterance and mistakes the first word for the opening silence
// more often without (8 synthetic sentences: 74 % of the words wrong without, 62 % with).
constexpr double kQuietAround = 0.25;
// Exact digital silence (what a muted microphone or a synthetic voice gives between words) is
// replaced by noise at -60 dBFS: the recogniser's noise estimate needs some, and misreads words
// after pure zeros.
constexpr float kNoiseFloorRms = 0.001f;

// The RMS of every 50 ms window of the file's samples, read a window at a time: the values a
// single pass over the whole file gives. Empty for an empty file or a rate under 20 Hz.
std::vector<double> windowLevels(AudioReader& reader, std::size_t window) {
    std::vector<double> levels;
    if (window == 0) return levels;
    std::vector<float> samples(window);
    for (;;) {
        const std::size_t n = reader.read(samples);
        if (n == 0) break;
        double sum = 0;
        for (std::size_t i = 0; i < n; ++i) sum += static_cast<double>(samples[i]) * samples[i];
        levels.push_back(std::sqrt(sum / static_cast<double>(n)));
        if (n < window) break;
    }
    return levels;
}

// The stretches where the level stands above the geometric mean of the quiet (10th percentile)
// and loud (90th percentile) levels, never less than twice the quiet one, bridged over pauses up
// to the hangover, and longer than the shortest speech.
std::vector<Stretch> stretchesOf(const std::vector<double>& levels, double dt) {
    std::vector<Stretch> out;
    const std::size_t n = levels.size();
    if (n == 0) return out;
    std::vector<double> sorted = levels;
    std::sort(sorted.begin(), sorted.end());
    const double p10 = std::max(sorted[n / 10], 0.000001);
    const double p90 = sorted[(9 * n) / 10];
    const double threshold = std::sqrt(p10 * std::max(p90, 4 * p10));

    bool open = false;
    double start = 0;
    double lastVoiced = -1;
    auto close = [&] {
        const Stretch s{start, lastVoiced + dt};
        if (s.end - s.start > kShortestSpeech) out.push_back(s);
        open = false;
    };
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) * dt;
        if (levels[i] >= threshold) {
            if (!open) {
                open = true;
                start = t;
            }
            lastVoiced = t;
        } else if (open && t - lastVoiced > kHangover) {
            close();
        }
    }
    if (open) close();
    return out;
}

// The level of every window of a file, and the windows' length in seconds.
struct Loudness {
    std::vector<double> levels;
    double dt = kWindowSeconds;
};

Loudness loudnessOf(const fs::path& audio) {
    AudioReader reader(audio);
    const auto window = static_cast<std::size_t>(reader.sampleRate() * kWindowSeconds);
    return {windowLevels(reader, window), static_cast<double>(window) / reader.sampleRate()};
}

// A piece of narration decoded as one utterance, in samples at the recogniser's rate.
struct Piece {
    std::int64_t first = 0;
    std::int64_t end = 0;
};

// Each stretch with the quiet around it, a stretch longer than the longest utterance cut at the
// quietest window between 10 s and 15 s into what is left of it (a pause between words where
// there is one).
std::vector<Piece> piecesOf(const std::vector<Stretch>& stretches, const Loudness& loudness) {
    constexpr double rate = SpeechRecognizer::kSampleRate;
    constexpr double kShortestCut = 10.0;
    const auto samplesAt = [&](double t) { return std::llround(t * rate); };
    std::vector<Piece> pieces;
    for (const Stretch& s : stretches) {
        double start = std::max(0.0, s.start - kQuietAround);
        const double end = s.end + kQuietAround;
        while (end - start > kLongestUtterance) {
            auto window = static_cast<std::size_t>(std::ceil((start + kShortestCut) / loudness.dt));
            const auto last =
                std::min(loudness.levels.size(),
                         static_cast<std::size_t>((start + kLongestUtterance) / loudness.dt));
            std::size_t quietest = window;
            for (; window < last; ++window)
                if (loudness.levels[window] < loudness.levels[quietest]) quietest = window;
            const double cut = std::min((static_cast<double>(quietest) + 0.5) * loudness.dt,
                                        start + kLongestUtterance);
            pieces.push_back({samplesAt(start), samplesAt(cut)});
            start = cut;
        }
        pieces.push_back({samplesAt(start), samplesAt(end)});
    }
    return pieces;
}

// The samples of the pieces in order, from one pass over the file: only what lies between a
// piece's first sample and its end is held. Pieces may overlap the one before by the quiet they
// share.
class PieceFeed {
  public:
    explicit PieceFeed(const fs::path& audio) : m_reader(audio, SpeechRecognizer::kSampleRate) {}

    // The samples of the piece; fewer when the file ends early, none when it ended before it.
    std::span<float> samples(const Piece& piece) {
        const auto drop =
            std::clamp<std::int64_t>(piece.first - m_heldFirst, 0, std::ssize(m_held));
        m_held.erase(m_held.begin(), m_held.begin() + drop);
        m_heldFirst += drop;
        if (m_held.empty()) {
            std::vector<float> skipped(4096);
            while (m_heldFirst < piece.first) {
                const auto want =
                    std::min<std::int64_t>(piece.first - m_heldFirst, std::ssize(skipped));
                const std::size_t n =
                    m_reader.read(std::span(skipped).first(static_cast<std::size_t>(want)));
                if (n == 0) return {};
                m_heldFirst += static_cast<std::int64_t>(n);
            }
        }
        const std::int64_t held = std::ssize(m_held);
        const std::int64_t more = piece.end - (m_heldFirst + held);
        if (more > 0) {
            m_held.resize(static_cast<std::size_t>(held + more));
            const std::size_t n =
                m_reader.read(std::span(m_held).subspan(static_cast<std::size_t>(held)));
            m_held.resize(static_cast<std::size_t>(held) + n);
        }
        return m_held;
    }

  private:
    AudioReader m_reader;
    std::vector<float> m_held;     // the samples read last,
    std::int64_t m_heldFirst = 0;  // from this one on
};

// Uniform noise of the floor's RMS in place of exact zeros, the same every run.
void fillSilence(std::span<float> samples) {
    const float amplitude = kNoiseFloorRms * std::sqrt(3.0f);
    std::uint32_t state = 0x9e3779b9u;
    for (float& x : samples) {
        state = state * 1664525u + 1013904223u;
        if (x != 0.0f) continue;
        const float unit = static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
        x = (2.0f * unit - 1.0f) * amplitude;
    }
}

// How many recognisers decode at once: each holds its own copy of the model (about 100 MB), and
// the analysis runs beside the rest of the application.
constexpr std::size_t kMostDecoders = 2;

std::size_t decoderCount(std::size_t pieces) {
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    return std::clamp<std::size_t>(std::min(cores / 2, pieces), 1, kMostDecoders);
}

// The phrase of one piece heard from `first` (samples at the recogniser's rate) on, or none.
std::optional<TranscriptSegment> phraseOf(const std::vector<platform::RecognizedWord>& words,
                                          std::int64_t first, double offset) {
    if (words.empty()) return std::nullopt;
    std::string text = words.front().text;
    for (std::size_t i = 1; i < words.size(); ++i) text += " " + words[i].text;
    const double at = static_cast<double>(first) / SpeechRecognizer::kSampleRate + offset;
    return TranscriptSegment{at + words.front().start, at + words.back().end, std::move(text)};
}

// Decodes the pieces, each as one utterance, on a few threads with a recogniser each, while this
// thread reads them from the file; a few pieces wait in between at most. The phrases come back in
// the order of the pieces. Throws the first failure of any of them.
// A stop ends the reading before the next piece and each decoder before its next utterance; it
// comes back as the failure Cancelled.
std::vector<TranscriptSegment> decodePieces(const fs::path& audio, const std::vector<Piece>& pieces,
                                            double offset, const platform::SpeechModel& model,
                                            const std::stop_token& stop) {
    struct Job {
        std::size_t index = 0;
        std::vector<float> samples;
    };
    // A model that does not load fails here, before any thread starts.
    SpeechRecognizer firstRecognizer(model);
    const std::size_t decoders = decoderCount(pieces.size());
    std::vector<std::optional<TranscriptSegment>> phrases(pieces.size());
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Job> waiting;
    bool allRead = false;
    std::exception_ptr failure;
    auto fail = [&](std::exception_ptr e) {
        {
            std::lock_guard lock(mutex);
            if (!failure) failure = e;
        }
        changed.notify_all();
    };
    auto decode = [&](SpeechRecognizer& recognizer) {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return !waiting.empty() || allRead || failure; });
                if (failure || waiting.empty()) return;
                job = std::move(waiting.front());
                waiting.pop_front();
            }
            changed.notify_all();
            throwIfStopped(stop);
            // Each job writes only its own element.
            phrases[job.index] =
                phraseOf(recognizer.recognize(job.samples), pieces[job.index].first, offset);
        }
    };
    {
        std::vector<std::jthread> threads;
        threads.emplace_back([&, recognizer = std::move(firstRecognizer)]() mutable {
            try {
                decode(recognizer);
            } catch (...) {
                fail(std::current_exception());
            }
        });
        for (std::size_t i = 1; i < decoders; ++i)
            threads.emplace_back([&] {
                try {
                    SpeechRecognizer recognizer(model);
                    decode(recognizer);
                } catch (...) {
                    fail(std::current_exception());
                }
            });
        try {
            PieceFeed feed(audio);
            for (std::size_t i = 0; i < pieces.size(); ++i) {
                throwIfStopped(stop);
                const std::span<float> samples = feed.samples(pieces[i]);
                if (samples.empty()) break;
                fillSilence(samples);
                Job job{i, std::vector<float>(samples.begin(), samples.end())};
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return waiting.size() < 2 * decoders || failure; });
                if (failure) break;
                waiting.push_back(std::move(job));
                lock.unlock();
                changed.notify_all();
            }
        } catch (...) {
            fail(std::current_exception());
        }
        {
            std::lock_guard lock(mutex);
            allRead = true;
        }
        changed.notify_all();
    }  // the decoders finish what waits and end
    if (failure) std::rethrow_exception(failure);
    std::vector<TranscriptSegment> out;
    for (auto& phrase : phrases)
        if (phrase) out.push_back(std::move(*phrase));
    return out;
}

}  // namespace

fs::path cacheURL(const fs::path& bundleURL) {
    return bundleURL / "transcript.json";
}

std::vector<TranscriptSegment> energySegments(const fs::path& audio, double offset) {
    std::vector<TranscriptSegment> out;
    const Loudness loudness = loudnessOf(audio);
    for (const Stretch& s : stretchesOf(loudness.levels, loudness.dt))
        out.push_back({s.start + offset, s.end + offset, {}});
    return out;
}

std::vector<TranscriptSegment> speechTranscribe(const fs::path& audio, double offset,
                                                const platform::SpeechModel& model,
                                                std::stop_token stop) {
    throwIfStopped(stop);
    const Loudness loudness = loudnessOf(audio);
    const std::vector<Stretch> stretches = stretchesOf(loudness.levels, loudness.dt);
    if (stretches.empty()) return {};
    return decodePieces(audio, piecesOf(stretches, loudness), offset, model, stop);
}

std::vector<TranscriptSegment> clamped(std::vector<TranscriptSegment> segments, double duration) {
    std::vector<TranscriptSegment> kept;
    for (TranscriptSegment& s : segments) {
        s.start = std::isnan(s.start) ? 0.0 : std::max(s.start, 0.0);
        s.end = std::min(s.end, duration);
        if (s.end - s.start > kShortestSegment) kept.push_back(std::move(s));
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [](const auto& a, const auto& b) { return a.start < b.start; });
    return kept;
}

std::vector<TranscriptSegment> transcribe(const fs::path& audio, double offset, double duration,
                                          const platform::SpeechModel& model,
                                          std::stop_token stop) {
    // Cancelled is no std::exception: a stopped transcription never falls back to the detector.
    std::vector<TranscriptSegment> result;
    try {
        result = speechTranscribe(audio, offset, model, stop);
    } catch (const std::exception&) {
        result.clear();
    }
    if (result.empty()) {
        try {
            result = energySegments(audio, offset);
        } catch (const std::exception&) {
            result.clear();
        }
    }
    return clamped(std::move(result), duration);
}

std::vector<TranscriptSegment> loadOrTranscribe(const fs::path& bundleURL, const SessionMeta& meta,
                                                const platform::SpeechModel& model,
                                                std::stop_token stop) {
    const fs::path narration = bundleURL / "narration.wav";
    std::error_code ec;
    if (!fs::exists(narration, ec)) return {};
    try {
        return json::decode<std::vector<TranscriptSegment>>(
            readBundleFile(cacheURL(bundleURL), kCacheLimit));
    } catch (const std::exception&) {
        // No cache, or one that is not a list of segments: transcribe afresh.
    }
    std::vector<TranscriptSegment> result =
        transcribe(narration, meta.narrationOffset.value_or(0), meta.duration, model, stop);
    try {
        replaceBundleFile(cacheURL(bundleURL), json::encode(result));
    } catch (const std::exception&) {
        // The transcript is still good for this call; the next one transcribes again.
    }
    return result;
}

}  // namespace mirvo::NarrationTranscriber
