#include "ScaleBilinear.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/PictureBands.h"

namespace mirvo::platform {

namespace {

static_assert(std::endian::native == std::endian::little,
              "a pixel's bytes are read as B, G, R, A lanes in memory order");

// Sample positions are reckoned in 1/1024 pixel and rounded to a 1/32-pixel grid, slope and
// offset rounded apart across a row and together down a column: the arithmetic of the OpenCV
// warp this resampler replaced, so that pictures come out as they did. Weights are whole 32nds,
// so a channel blended across is exactly its sum, at most 255·32 (13 bits).
constexpr int kFineBits = 10;
constexpr double kFine = 1 << kFineBits;
constexpr int kGridBits = 5;
constexpr int kGrid = 1 << kGridBits;
constexpr std::int64_t kToGrid = 1 << (kFineBits - kGridBits - 1);  // rounds fine to grid

struct Source {
    const std::uint8_t* bits;
    std::ptrdiff_t stride;
    int width, height;
    const std::uint8_t* row(int y) const { return bits + stride * y; }
};

struct Target {
    std::uint8_t* bits;
    std::ptrdiff_t stride;
    int width, height;
    std::uint8_t* row(int y) const { return bits + stride * y; }
};

// The map inverted along one axis: source position = a · destination position + b.
struct Inverse {
    double a, b;
};

// The two source pixels (or rows) a sample lies between, and the weight of the second in 1/32.
// Each index is clamped to the picture on its own, which is what repeating the edge means.
struct Tap {
    int first, second;
    int weight;
};

Tap tapAt(std::int64_t grid, int size) {
    const std::int64_t whole = grid >> kGridBits;  // floor, also left of the picture
    auto clamped = [size](std::int64_t i) {
        return static_cast<int>(std::clamp<std::int64_t>(i, 0, size - 1));
    };
    return {clamped(whole), clamped(whole + 1), static_cast<int>(grid & (kGrid - 1))};
}

Tap columnTap(const Inverse& across, int x, int width) {
    const std::int64_t fine = std::llrint(across.b * kFine) + std::llrint(across.a * x * kFine);
    return tapAt((fine + kToGrid) >> (kFineBits - kGridBits), width);
}

Tap rowTap(const Inverse& down, int y, int height) {
    const std::int64_t fine = std::llrint((down.a * y + down.b) * kFine);
    return tapAt((fine + kToGrid) >> (kFineBits - kGridBits), height);
}

// Two neighbouring pixels as bytes and as sixteen-bit lanes: GCC's portable vector types, SIMD
// registers where the target has them.
using PairWords = std::uint64_t __attribute__((vector_size(16)));
using PairBytes = std::uint8_t __attribute__((vector_size(16)));
using PairLanes = std::uint16_t __attribute__((vector_size(16)));
using PixelLanes = std::uint16_t __attribute__((vector_size(8)));

// Across a row every sample reads two neighbouring pixels with one 8-byte load. At an edge,
// where both taps are the same pixel, the pair is the one beside it with that pixel weighted
// fully, so no load reaches past the row (which takes a source at least 2 pixels wide).
struct Columns {
    std::vector<std::int32_t> offsets;  // bytes to the pair's left pixel
    std::vector<PairLanes> weights;     // four lanes for the left pixel, four for the right
};

Columns columnsOf(const Inverse& across, int count, int width) {
    Columns columns;
    columns.offsets.resize(static_cast<std::size_t>(count));
    columns.weights.resize(static_cast<std::size_t>(count));
    for (int x = 0; x < count; ++x) {
        const Tap t = columnTap(across, x, width);
        int left = t.first, right = t.weight;  // the pair's left pixel, its right one's weight
        if (t.first == t.second) {
            if (t.first + 1 < width) {
                right = 0;
            } else {
                left = t.first - 1;
                right = kGrid;
            }
        }
        const auto l = static_cast<std::uint16_t>(kGrid - right);
        const auto r = static_cast<std::uint16_t>(right);
        columns.offsets[x] = 4 * left;
        columns.weights[x] = PairLanes{l, l, l, l, r, r, r, r};
    }
    return columns;
}

inline PairLanes weighted(const std::uint8_t* row, std::int32_t offset, const PairLanes& weights) {
    // Bytes interleaved with zeros are the same pixels in 16-bit lanes (little endian): one
    // unpack, where a converting cast takes GCC several shuffles.
    std::uint64_t pair;
    std::memcpy(&pair, row + offset, sizeof pair);
    const PairBytes bytes = PairBytes(PairWords{pair, 0});
    const PairBytes zero{};
    const PairBytes lanes = __builtin_shufflevector(bytes, zero, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20,
                                                    5, 21, 6, 22, 7, 23);
    return PairLanes(lanes) * weights;
}

// One source row resampled across, two samples at a time. The same weights on all channels keep
// colour at most alpha.
void filterRow(const std::uint8_t* row, const Columns& columns, std::uint16_t* out) {
    const std::int32_t* offsets = columns.offsets.data();
    const PairLanes* weights = columns.weights.data();
    const int count = static_cast<int>(columns.offsets.size());
    int x = 0;
    for (; x + 1 < count; x += 2) {
        const PairLanes a = weighted(row, offsets[x], weights[x]);
        const PairLanes b = weighted(row, offsets[x + 1], weights[x + 1]);
        const PairLanes sums = __builtin_shufflevector(a, b, 0, 1, 2, 3, 8, 9, 10, 11) +
                               __builtin_shufflevector(a, b, 4, 5, 6, 7, 12, 13, 14, 15);
        std::memcpy(out + 4 * x, &sums, sizeof sums);
    }
    if (x < count) {
        const PairLanes a = weighted(row, offsets[x], weights[x]);
        const PixelLanes sum =
            __builtin_shufflevector(a, a, 0, 1, 2, 3) + __builtin_shufflevector(a, a, 4, 5, 6, 7);
        std::memcpy(out + 4 * x, &sum, sizeof sum);
    }
}

// Two filtered rows blended down, (top·(32 − w) + bottom·w + 512) >> 10, in 16-bit lanes only:
// with d = bottom − top that is (2·top + ⌊d·w / 16⌋ + 32) >> 6, and ⌊d·w / 16⌋ is the high half of
// (4d)·(1024w), a 16-bit multiply since |d| < 2^13 and w < 32. Exact, so rounding is half up and
// monotonic: a colour sum at most the alpha sum stays at most alpha. A plain loop over contiguous
// arrays, which GCC vectorizes at -O3 (this file is built so). Kept out of line: inlined into its
// caller, GCC 12 no longer sees that the weight fits 16 bits and multiplies in 32-bit lanes, at
// twice the cost.
static_assert(kGridBits == 5, "the blend's shifts are worked out for 1/32 weights");
[[gnu::noinline]] void blendRows(const std::uint16_t* __restrict top,
                                 const std::uint16_t* __restrict bottom, int weight,
                                 std::uint8_t* __restrict out, int count) {
    const auto w = static_cast<std::int16_t>(weight << 10);
    for (int i = 0; i < count; ++i) {
        const auto d = static_cast<std::int16_t>((bottom[i] - top[i]) * 4);
        const auto high = static_cast<std::int16_t>((std::int32_t{d} * w) >> 16);
        out[i] = static_cast<std::uint8_t>((2 * top[i] + high + 32) >> 6);
    }
}

void resampleRows(const Source& src, const Target& dst, const Columns& columns, const Inverse& down,
                  int from, int to) {
    const int count = 4 * dst.width;
    std::vector<std::uint16_t> storage(2 * static_cast<std::size_t>(count));
    // The two source rows filtered last: going down at a scale above a half, the next output row
    // needs at least one of them again.
    struct Filtered {
        int row;
        std::uint16_t* values;
    };
    std::array<Filtered, 2> cached{{{-1, storage.data()}, {-1, storage.data() + count}}};
    auto ensure = [&](Filtered& slot, int row) {
        if (slot.row == row) return;
        filterRow(src.row(row), columns, slot.values);
        slot.row = row;
    };
    for (int y = from; y < to; ++y) {
        const Tap t = rowTap(down, y, src.height);
        if (t.weight == 0 || t.first == t.second) {
            if (cached[1].row == t.first) std::swap(cached[0], cached[1]);
            ensure(cached[0], t.first);
            blendRows(cached[0].values, cached[0].values, 0, dst.row(y), count);
            continue;
        }
        if (cached[1].row == t.first || cached[0].row == t.second) std::swap(cached[0], cached[1]);
        ensure(cached[0], t.first);
        ensure(cached[1], t.second);
        blendRows(cached[0].values, cached[1].values, t.weight, dst.row(y), count);
    }
}

// Scale 1 at a whole offset: destination (x, y) is source (x − dx, y − dy), edges repeated.
void copyRows(const Source& src, const Target& dst, std::int64_t dx, std::int64_t dy, int from,
              int to) {
    const int begin = static_cast<int>(std::clamp<std::int64_t>(dx, 0, dst.width));
    const int end = static_cast<int>(std::clamp<std::int64_t>(dx + src.width, 0, dst.width));
    for (int y = from; y < to; ++y) {
        const std::uint8_t* s =
            src.row(static_cast<int>(std::clamp<std::int64_t>(y - dy, 0, src.height - 1)));
        std::uint8_t* d = dst.row(y);
        for (int x = 0; x < begin; ++x) std::memcpy(d + 4 * x, s, 4);
        if (end > begin)
            std::memcpy(d + 4 * begin, s + 4 * (begin - dx), 4 * std::size_t(end - begin));
        for (int x = end; x < dst.width; ++x) std::memcpy(d + 4 * x, s + 4 * (src.width - 1), 4);
    }
}

bool whole(double v) {
    return std::floor(v) == v && std::abs(v) < (1 << 30);
}

}  // namespace

void scaleBilinear(const std::uint8_t* src, std::ptrdiff_t srcStride, int srcWidth, int srcHeight,
                   std::uint8_t* dst, std::ptrdiff_t dstStride, int dstWidth, int dstHeight,
                   const ScaleMap& map) {
    if (srcWidth <= 0 || srcHeight <= 0 || dstWidth <= 0 || dstHeight <= 0) return;
    if (!(map.scaleX > 0) || !(map.scaleY > 0)) return;
    Source source{src, srcStride, srcWidth, srcHeight};
    const Target target{dst, dstStride, dstWidth, dstHeight};

    const bool copies =
        map.scaleX == 1 && map.scaleY == 1 && whole(map.offsetX) && whole(map.offsetY);
    // A source one pixel wide is read as two equal columns, so that every pair load stays inside.
    std::vector<std::uint8_t> doubled;
    if (srcWidth == 1 && !copies) {
        doubled.resize(8 * static_cast<std::size_t>(srcHeight));
        for (int y = 0; y < srcHeight; ++y) {
            std::memcpy(&doubled[8 * y], source.row(y), 4);
            std::memcpy(&doubled[8 * y + 4], source.row(y), 4);
        }
        source = {doubled.data(), 8, 2, srcHeight};
    }
    Columns columns;
    if (!copies)
        columns = columnsOf({1 / map.scaleX, -map.offsetX / map.scaleX}, dstWidth, source.width);
    const Inverse down{1 / map.scaleY, -map.offsetY / map.scaleY};
    auto draw = [&](int from, int to) {
        if (copies)
            copyRows(source, target, static_cast<std::int64_t>(map.offsetX),
                     static_cast<std::int64_t>(map.offsetY), from, to);
        else
            resampleRows(source, target, columns, down, from, to);
    };

    // Each band filters its first source rows afresh.
    inBands(dstHeight, std::int64_t{dstWidth} * dstHeight, draw);
}

}  // namespace mirvo::platform
