#include "SoundEnvelope.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <system_error>
#include <tuple>

#include "platform/media/AudioReader.h"

namespace mirvo {

namespace {

// The outlines kept: a handful of files (music, narration, system audio of the recordings the
// user goes between), a few megabytes each at most.
constexpr std::size_t kKept = 8;

struct Key {
    std::filesystem::path file;
    std::uintmax_t size = 0;
    std::filesystem::file_time_type modified;
    bool operator==(const Key&) const = default;
};

struct Cache {
    std::mutex mutex;
    std::deque<std::pair<Key, std::shared_ptr<const SoundEnvelope>>> entries;  // newest last
};

Cache& cache() {
    static Cache instance;
    return instance;
}

// The largest |sample| of `samples`, 0 for none; a NaN counts as silence. Eight samples a step
// in two vectors of the compiler's: one sample at a time, with a branch for the block's end, this
// loop was most of the cost of an hour's outline.
float peakOf(const float* samples, std::size_t count) {
    using Lanes = float __attribute__((vector_size(16)));
    using Bits = std::uint32_t __attribute__((vector_size(16)));
    constexpr std::size_t kLanes = sizeof(Lanes) / sizeof(float);
    const auto magnitude = [](const float* at) {
        Lanes lanes;
        std::memcpy(&lanes, at, sizeof lanes);
        return reinterpret_cast<Lanes>(reinterpret_cast<Bits>(lanes) & 0x7fffffffu);
    };
    Lanes a = {}, b = {};
    std::size_t i = 0;
    for (; i + 2 * kLanes <= count; i += 2 * kLanes) {
        const Lanes x = magnitude(samples + i), y = magnitude(samples + i + kLanes);
        // A NaN compares false and leaves the running peak.
        a = x > a ? x : a;
        b = y > b ? y : b;
    }
    a = b > a ? b : a;
    float peak = 0;
    for (std::size_t lane = 0; lane < kLanes; ++lane) peak = std::max(peak, a[lane]);
    for (; i < count; ++i) peak = std::max(peak, std::abs(samples[i]));
    return peak;
}

std::shared_ptr<const SoundEnvelope> read(const std::filesystem::path& file,
                                          const std::atomic<bool>* cancel) {
    platform::AudioReader reader(file);
    const int rate = std::max(reader.sampleRate(), 1);
    const auto block = std::max<std::size_t>(
        1, static_cast<std::size_t>(std::lround(rate * kEnvelopeBlockSeconds)));
    auto envelope = std::make_shared<SoundEnvelope>();
    envelope->blockSeconds = static_cast<double>(block) / rate;
    std::array<float, 65536> buffer;
    float peak = 0;
    std::size_t inBlock = 0;
    for (;;) {
        if (cancel && cancel->load(std::memory_order_relaxed)) return nullptr;
        const std::size_t got = reader.read(buffer);
        // A block may begin in one read and end in the next.
        for (std::size_t i = 0; i < got;) {
            const std::size_t take = std::min(got - i, block - inBlock);
            peak = std::max(peak, peakOf(buffer.data() + i, take));
            i += take;
            inBlock += take;
            if (inBlock == block) {
                envelope->peaks.push_back(peak);
                peak = 0;
                inBlock = 0;
            }
        }
        if (got < buffer.size()) break;
    }
    if (inBlock > 0) envelope->peaks.push_back(peak);
    envelope->peaks.shrink_to_fit();
    return envelope;
}

}  // namespace

float SoundEnvelope::peak(double from, double to) const {
    if (!(to > from) || !(blockSeconds > 0) || peaks.empty()) return 0;
    const double last = static_cast<double>(peaks.size());
    const double first = std::clamp(std::floor(from / blockSeconds), 0.0, last);
    const double end = std::clamp(std::ceil(to / blockSeconds), 0.0, last);
    if (!(end > first)) return 0;
    return *std::max_element(peaks.begin() + static_cast<std::ptrdiff_t>(first),
                             peaks.begin() + static_cast<std::ptrdiff_t>(end));
}

std::shared_ptr<const SoundEnvelope> soundEnvelope(const std::filesystem::path& file,
                                                   const std::atomic<bool>* cancel) {
    std::error_code error;
    Key key{file, std::filesystem::file_size(file, error), {}};
    if (!error) key.modified = std::filesystem::last_write_time(file, error);
    const bool keep = !error;  // a file that cannot be looked at is read, never kept
    Cache& c = cache();
    if (keep) {
        std::lock_guard lock(c.mutex);
        for (const auto& [k, envelope] : c.entries)
            if (k == key) return envelope;
    }
    // Read outside the lock: another file's outline need not wait for this one.
    auto envelope = read(file, cancel);
    if (envelope && keep) {
        std::lock_guard lock(c.mutex);
        c.entries.emplace_back(std::move(key), envelope);
        if (c.entries.size() > kKept) c.entries.pop_front();
    }
    return envelope;
}

}  // namespace mirvo
