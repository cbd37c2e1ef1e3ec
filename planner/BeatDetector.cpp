#include "BeatDetector.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <new>
#include <numbers>
#include <stdexcept>
#include <utility>

#include "core/Error.h"
#include "core/Numeric.h"
#include "platform/media/DecodedAudio.h"
#include "platform/media/MediaError.h"
#include "platform/media/RealFft.h"

namespace mirvo::BeatDetector {

namespace {

constexpr int kFrameSize = 1024;
constexpr std::size_t kHop = 512;
constexpr std::size_t kBins = kFrameSize / 2;  // magnitudes of bins 0..511; bin 0 is never used
constexpr std::size_t kMinSamples = 9728;      // 19 hops
constexpr std::size_t kMaxFrames = std::numeric_limits<std::uint32_t>::max();
constexpr int kPhaseSteps = 96;
constexpr double kLowBandHz = 260;
constexpr double kLowFluxFloor = 0.001;
constexpr double kBassFitMargin = 0.1;

BeatGrid fallbackGrid(double duration) {
    return {120, 0.5, 0, duration};
}

// The thresholds (the 0.001 floor on the low flux above all) were tuned on magnitudes made with a
// "normalised" periodic Hann window, w[n] = sqrt(2/3) (1 - cos(2 pi n / 1024)) (mean square 1),
// and a packed real FFT that returns twice the textbook DFT. av_tx (RealFft) returns the textbook
// DFT, so a bin's magnitude here is 2 |X_k| with the same window: the numbers keep their meaning.
std::vector<float> normalisedHann() {
    std::vector<float> w(kFrameSize);
    const double gain = std::sqrt(2.0 / 3.0);
    for (int i = 0; i < kFrameSize; ++i)
        w[static_cast<std::size_t>(i)] =
            static_cast<float>(gain * (1 - std::cos(2 * std::numbers::pi * i / kFrameSize)));
    return w;
}

struct OnsetStrengths {
    std::vector<float> flux;      // positive magnitude changes of bins 1..511
    std::vector<float> lowFlux;   // the same over bins 1..lowBins
    std::vector<float> highFlux;  // and over the bins above them
};

constexpr std::size_t kLanes = 8;

OnsetStrengths onsetStrengths(const std::vector<float>& samples, std::size_t frames,
                              std::size_t lowBins, platform::RealFft& fft) {
    const std::vector<float> window = normalisedHann();
    std::vector<float> magnitudes(kBins, 0.0f);
    std::vector<float> previous(kBins, 0.0f);  // the frame before the first counts as silence
    std::vector<float> rises(kBins, 0.0f);
    OnsetStrengths out{std::vector<float>(frames), std::vector<float>(frames),
                       std::vector<float>(frames)};
    const std::span<float> in = fft.input();
    for (std::size_t f = 0; f < frames; ++f) {
        const float* x = samples.data() + f * kHop;
        for (std::size_t i = 0; i < window.size(); ++i) in[i] = x[i] * window[i];
        const auto bins = fft.forward();
        float* now = magnitudes.data();
        const float* before = previous.data();
        float* rise = rises.data();
        for (std::size_t k = 1; k < kBins; ++k) {
            const float re = bins[k].real(), im = bins[k].imag();
            now[k] = 2.0f * std::sqrt(re * re + im * im);
        }
        for (std::size_t k = 1; k < kBins; ++k) rise[k] = std::max(now[k] - before[k], 0.0f);
        float lowFlux = 0;
        for (std::size_t k = 1; k <= lowBins; ++k) lowFlux += rise[k];
        // Eight running sums instead of one: each add waits on the one before it otherwise.
        std::array<float, kLanes> lanes{};
        std::size_t k = lowBins + 1;
        for (; k + kLanes <= kBins; k += kLanes)
            for (std::size_t j = 0; j < kLanes; ++j) lanes[j] += rise[k + j];
        float highFlux = 0;
        for (; k < kBins; ++k) highFlux += rise[k];
        for (float lane : lanes) highFlux += lane;
        out.flux[f] = lowFlux + highFlux;
        out.lowFlux[f] = lowFlux;
        out.highFlux[f] = highFlux;
        std::swap(magnitudes, previous);
    }
    return out;
}

// Zero mean and unit (population) standard deviation; false when the deviation is zero or not
// a number, as for silence, where there is nothing to normalise.
bool normalise(std::vector<float>& v) {
    double sum = 0;
    for (float x : v) sum += x;
    const double mean = sum / static_cast<double>(v.size());
    double squares = 0;
    for (float x : v) squares += (x - mean) * (x - mean);
    const double deviation = std::sqrt(squares / static_cast<double>(v.size()));
    if (!(deviation > 0) || !std::isfinite(deviation)) return false;
    for (float& x : v) x = static_cast<float>((x - mean) / deviation);
    return true;
}

// How far each frame rises above the mean of the last `window` frames (fewer at the start).
std::vector<float> onsetEnvelope(const std::vector<float>& flux, std::size_t window) {
    std::vector<float> onset(flux.size());
    double running = 0;
    for (std::size_t i = 0; i < flux.size(); ++i) {
        running += flux[i];
        if (i >= window) running -= flux[i - window];
        const double mean = running / static_cast<double>(std::min(i + 1, window));
        onset[i] = static_cast<float>(std::max(0.0, flux[i] - mean));
    }
    return onset;
}

double dot(const std::vector<float>& v, std::size_t count, std::size_t lag) {
    double sum = 0;
    for (std::size_t i = 0; i < count; ++i) sum += static_cast<double>(v[i]) * v[i + lag];
    return sum;
}

// The lag whose autocorrelation (plus half that at twice the lag), weighted by a log-normal
// preference for about 118 bpm, is highest; the earlier lag keeps a tie. 0 when none is tried.
std::int64_t bestLag(const std::vector<float>& onset, LagRange lags, double framesPerMinute) {
    const auto n = static_cast<std::int64_t>(onset.size());
    std::int64_t best = 0;
    float bestScore = -std::numeric_limits<float>::infinity();
    for (std::int64_t lag = lags.first; lag <= lags.last; ++lag) {
        const auto a1 = static_cast<float>(
            dot(onset, static_cast<std::size_t>(n - lag), static_cast<std::size_t>(lag)));
        const auto a2 =
            2 * lag < n - 1
                ? static_cast<float>(0.5 * dot(onset, static_cast<std::size_t>(n - 2 * lag),
                                               static_cast<std::size_t>(2 * lag)))
                : 0.0f;
        // A lag of 0 is an infinite tempo, which the preference weighs as nothing.
        const double octaves = lag > 0 ? std::log2(framesPerMinute / static_cast<double>(lag) / 118)
                                       : std::numeric_limits<double>::infinity();
        const auto prior = static_cast<float>(std::exp(-octaves * octaves / 0.605));
        const float score = (a1 + a2) * prior;
        if (score > bestScore) {
            bestScore = score;
            best = lag;
        }
    }
    return best;
}

// The envelope at a fractional frame, read linearly between its two neighbours; 0 outside.
double envelopeAt(const std::vector<float>& envelope, double frame) {
    const auto size = static_cast<std::int64_t>(envelope.size());
    if (!(frame > -1) || !(frame < static_cast<double>(size))) return 0;
    const double lower = std::floor(frame);
    const double a = frame - lower;
    const auto i = static_cast<std::int64_t>(lower);
    const double left = i >= 0 ? envelope[static_cast<std::size_t>(i)] : 0.0;
    const double right = i + 1 < size ? envelope[static_cast<std::size_t>(i + 1)] : 0.0;
    return (1 - a) * left + a * right;
}

// The lag, in frames and to a hundredth of one, within one frame of the whole `lag` whose comb of
// beats (the best of its phases, half a frame apart) lands on the most onset, weighted by the same
// tempo preference. A whole number of frames misses most tempos by up to half a frame a beat,
// which over a few minutes puts the grid between the beats; summed over every beat of the file,
// the comb tells lags a hundredth of a frame apart. The smaller lag keeps a tie.
double refinedLag(const std::vector<float>& onset, std::int64_t lag, LagRange lags,
                  double framesPerMinute) {
    constexpr int kSteps = 100;
    const double last = static_cast<double>(onset.size()) - 1;
    double best = static_cast<double>(lag);
    double bestScore = -1;
    for (int step = -kSteps; step <= kSteps; ++step) {
        const double candidate = static_cast<double>(lag) + static_cast<double>(step) / kSteps;
        if (candidate < static_cast<double>(lags.first) ||
            candidate > static_cast<double>(lags.last))
            continue;
        double comb = 0;
        for (double phase = 0; phase < candidate; phase += 0.5) {
            // envelopeAt inlined for the frames with a right-hand neighbour, where this loop
            // spends the detector's time; the last frame is read on its own.
            double sum = 0;
            for (double beat = 0;; ++beat) {
                const double f = phase + beat * candidate;
                if (!(f < last)) {
                    sum += envelopeAt(onset, f);
                    break;
                }
                const auto i = static_cast<std::size_t>(f);
                const double a = f - static_cast<double>(i);
                sum += (1 - a) * onset[i] + a * onset[i + 1];
            }
            comb = std::max(comb, sum);
        }
        const double octaves = std::log2(framesPerMinute / candidate / 118);
        const double score = comb * std::exp(-octaves * octaves / 0.605);
        if (score > bestScore) {
            bestScore = score;
            best = candidate;
        }
    }
    return best;
}

struct PhaseFit {
    double phase = 0;
    double onBeats = 0;  // the envelope within a frame of the beats
    double total = 0;    // all of the envelope

    // The share of the envelope on the beats: how well its onsets fit the grid, whatever its level.
    double fit() const { return total > 0 ? onBeats / total : 0; }
};

// The first beat among 96 steps of one period: the one whose beat times land on the most
// envelope, read around each beat's frame and its two neighbours with the middle one counted
// twice, so that the score peaks where the onsets are instead of staying flat over three frames.
// A frame's onset is heard at its middle, one hop after its first sample, and frames are read
// between their neighbours; the frame a beat falls in, read whole, would put every beat up to two
// frames early. The smaller phase keeps a tie.
PhaseFit bestPhase(const std::vector<float>& envelope, double period, double frameRate,
                   double duration) {
    const auto frames = static_cast<double>(envelope.size());
    PhaseFit best;
    double bestScore = -1;
    for (int k = 0; k < kPhaseSteps; ++k) {
        const double phase = period * k / kPhaseSteps;
        double score = 0, onBeats = 0;
        for (std::int64_t j = 0;; ++j) {
            const double t = phase + period * static_cast<double>(j);
            if (!(t < duration)) break;
            const double frame = t * frameRate - 1;
            if (!(frame < frames + 1)) break;  // later beats lie further out
            const double before = envelopeAt(envelope, frame - 1);
            const double at = envelopeAt(envelope, frame);
            const double after = envelopeAt(envelope, frame + 1);
            score += 0.5 * before + at + 0.5 * after;
            onBeats += before + at + after;
        }
        if (score > bestScore) {
            bestScore = score;
            best.phase = phase;
            best.onBeats = onBeats;
        }
    }
    for (float x : envelope) best.total += x;
    return best;
}

}  // namespace

LagRange tempoLags(double sampleRate, std::int64_t frameCount) noexcept {
    if (!(sampleRate > 0) || !std::isfinite(sampleRate)) return {};
    const double framesPerMinute = sampleRate / static_cast<double>(kHop) * 60;
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    return {clampToInt64(framesPerMinute / 185, 0, kMax),
            std::min(clampToInt64(framesPerMinute / 60, 0, kMax), frameCount - 1)};
}

BeatGrid analyze(const std::vector<float>& samples, double sampleRate) noexcept {
    const double duration =
        samples.empty() ? 0.0 : static_cast<double>(samples.size()) / sampleRate;
    if (samples.size() < kMinSamples || !(sampleRate > 0) || !std::isfinite(sampleRate))
        return fallbackGrid(duration);
    const std::size_t frames = (samples.size() - kFrameSize) / kHop;
    const double frameRate = sampleRate / static_cast<double>(kHop);
    const double framesPerMinute = frameRate * 60;
    const auto lowBins = static_cast<std::size_t>(
        clampToInt64(kLowBandHz / (sampleRate / kFrameSize), 3, kBins - 1));
    const auto window = static_cast<std::size_t>(
        clampToInt64(frameRate * 0.5, 3, std::numeric_limits<std::int64_t>::max()));
    try {
        platform::RealFft fft(kFrameSize);
        OnsetStrengths strengths = onsetStrengths(samples, frames, lowBins, fft);
        if (!normalise(strengths.flux)) return fallbackGrid(duration);
        const std::vector<float> onset = onsetEnvelope(strengths.flux, window);

        const LagRange lags = tempoLags(sampleRate, static_cast<std::int64_t>(frames));
        const std::int64_t lag = bestLag(onset, lags, framesPerMinute);
        if (lag < 1) return fallbackGrid(duration);
        const double period = refinedLag(onset, lag, lags, framesPerMinute) / frameRate;

        // The bass band places the beats unless the rest of the spectrum marks them clearly
        // better: a bass line between the beats must not pull a grid that the drums set onto the
        // off-beat. Each band is judged by the share of its own onsets near the grid, so a loud
        // band does not win by level alone; the margin keeps the bass band where both fit.
        double phase = 0;
        const PhaseFit low = bestPhase(strengths.lowFlux, period, frameRate, duration);
        if (low.total > kLowFluxFloor) {
            const PhaseFit high =
                bestPhase(onsetEnvelope(strengths.highFlux, window), period, frameRate, duration);
            phase = high.fit() > low.fit() + kBassFitMargin ? high.phase : low.phase;
        } else {
            phase = bestPhase(onset, period, frameRate, duration).phase;
        }
        return {60 / period, period, phase, duration};
    } catch (const platform::MediaError&) {  // no FFT of this size
        return fallbackGrid(duration);
    } catch (const std::bad_alloc&) {
        return fallbackGrid(duration);
    }
}

MonoAudio loadMono(const std::filesystem::path& file) {
    try {
        platform::DecodedAudio audio = platform::decodeAudioFileMono(file, kMaxFrames);
        return {std::move(audio.samples), audio.sampleRate};
    } catch (const std::bad_alloc&) {
        throw Error(10);
    } catch (const std::length_error&) {  // more frames than a 32-bit count holds
        throw Error(10);
    }
}

BeatGrid analyze(const std::filesystem::path& file) {
    const MonoAudio mono = loadMono(file);
    return analyze(mono.samples, mono.sampleRate);
}

}  // namespace mirvo::BeatDetector
