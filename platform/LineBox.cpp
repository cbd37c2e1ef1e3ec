#include "LineBox.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/PictureBands.h"

namespace mirvo::platform {

namespace {

// Shear weights are whole 256ths, so a sheared channel is a 16-bit value (at most 255·256) and a
// column's running sum is exact.
constexpr int kShearBits = 8;
constexpr int kShearOne = 1 << kShearBits;

// The line through column c of the sheared picture crosses row y at c + slope·y: the shift
// slope·y split into whole pixels and the weight of the next one, the same for every column.
struct Shift {
    int whole;
    int weight;  // of the pixel right of `whole`, in 1/256
};

Shift shiftAt(double slope, int y) {
    const long fine = std::lround(slope * y * kShearOne);
    return {static_cast<int>(fine >> kShearBits), static_cast<int>(fine & (kShearOne - 1))};
}

// One row of the sheared picture: lanes of columns [first, first + count) hold `row` sampled at
// c + shift, times 256, held to the row.
void shearRow(const std::uint8_t* row, int width, Shift shift, int first, int count,
              std::uint16_t* out) {
    const int w = shift.weight;
    // Column c reads pixels c + whole and c + whole + 1. Inside: both within the row.
    const int insideFrom = std::clamp(-shift.whole - first, 0, count);
    const int insideTo = std::clamp(width - 1 - shift.whole - first, insideFrom, count);
    auto edge = [&](int from, int to, int x) {
        const std::uint8_t* p = row + 4 * x;
        for (int i = from; i < to; ++i)
            for (int k = 0; k < 4; ++k)
                out[4 * i + k] = static_cast<std::uint16_t>(p[k] * kShearOne);
    };
    edge(0, insideFrom, 0);
    const std::uint8_t* a = row + 4 * (first + insideFrom + shift.whole);
    std::uint16_t* o = out + 4 * insideFrom;
    const int lanes = 4 * (insideTo - insideFrom);
    for (int i = 0; i < lanes; ++i)
        o[i] = static_cast<std::uint16_t>(a[i] * (kShearOne - w) + a[i + 4] * w);
    edge(insideTo, count, width - 1);
}

[[gnu::noinline]] void addRow(std::int32_t* __restrict sum, const std::uint16_t* __restrict in,
                              const std::uint16_t* __restrict out, int lanes) {
    for (int i = 0; i < lanes; ++i) sum[i] += in[i] - out[i];
}

// The box total of each column, scaled back to 0..255: full rows times `fullScale`, the two ends
// times `endScale`.
[[gnu::noinline]] void boxRow(const std::int32_t* __restrict sum,
                              const std::uint16_t* __restrict top,
                              const std::uint16_t* __restrict bottom, float fullScale,
                              float endScale, float* __restrict out, int lanes) {
    for (int i = 0; i < lanes; ++i)
        out[i] = static_cast<float>(sum[i]) * fullScale +
                 static_cast<float>(top[i] + bottom[i]) * endScale;
}

// The sheared box back in place: the pixel between columns c − 1 (weight w) and c.
[[gnu::noinline]] void unshearRow(const float* __restrict box, float w,
                                  std::uint8_t* __restrict out, int lanes) {
    for (int i = 0; i < lanes; ++i)
        out[i] = static_cast<std::uint8_t>(box[i] * w + box[i + 4] * (1 - w) + 0.5f);
}

// The rows the box runs down, as stored or, across, the picture's columns: those pass through a
// strip of kStrip columns turned at a time, so that every read and write of the picture stays
// along its rows (the picture turned whole, there and back, took longer than the blur).
constexpr int kStrip = 16;

class RowReader {
  public:
    RowReader(const std::uint8_t* bits, std::ptrdiff_t stride, int height, bool across)
        : m_bits(bits), m_stride(stride), m_height(height), m_across(across) {}

    // Row y of the picture as the box sees it; rows are asked for in order.
    const std::uint8_t* row(int y, int count) {
        if (!m_across) return m_bits + m_stride * y;
        if (m_strip.empty() || y < m_first || y >= m_first + kStrip) {
            m_first = y;
            const int columns = std::min(kStrip, count - y);
            m_strip.resize(static_cast<std::size_t>(kStrip) * m_height);
            for (int r = 0; r < m_height; ++r) {
                const auto* from = reinterpret_cast<const std::uint32_t*>(m_bits + m_stride * r);
                for (int j = 0; j < columns; ++j) m_strip[j * m_height + r] = from[y + j];
            }
        }
        return reinterpret_cast<const std::uint8_t*>(&m_strip[(y - m_first) * m_height]);
    }

  private:
    const std::uint8_t* m_bits;
    std::ptrdiff_t m_stride;
    int m_height;
    bool m_across;
    int m_first = 0;
    std::vector<std::uint32_t> m_strip;
};

class RowWriter {
  public:
    RowWriter(std::uint8_t* bits, std::ptrdiff_t stride, int height, bool across)
        : m_bits(bits), m_stride(stride), m_height(height), m_across(across) {
        if (across) m_strip.resize(static_cast<std::size_t>(kStrip) * height);
    }

    // Where row y goes; rows are written in order, and `flush` after the last.
    std::uint8_t* row(int y) {
        if (!m_across) return m_bits + m_stride * y;
        if (m_filled == kStrip) flush();
        if (m_filled == 0) m_first = y;
        return reinterpret_cast<std::uint8_t*>(&m_strip[m_filled++ * m_height]);
    }

    void flush() {
        for (int r = 0; r < m_height && m_filled > 0; ++r) {
            auto* to = reinterpret_cast<std::uint32_t*>(m_bits + m_stride * r) + m_first;
            for (int j = 0; j < m_filled; ++j) to[j] = m_strip[j * m_height + r];
        }
        m_filled = 0;
    }

  private:
    std::uint8_t* m_bits;
    std::ptrdiff_t m_stride;
    int m_height;
    bool m_across;
    int m_first = 0, m_filled = 0;
    std::vector<std::uint32_t> m_strip;
};

}  // namespace

void lineBox(const std::uint8_t* src, std::ptrdiff_t srcStride, std::uint8_t* dst,
             std::ptrdiff_t dstStride, int pictureWidth, int pictureHeight, double slope,
             double halfLength, bool across) {
    if (pictureWidth <= 0 || pictureHeight <= 0) return;
    // Across, the box runs along the picture's rows: the same as down its columns.
    const int width = across ? pictureHeight : pictureWidth;
    const int height = across ? pictureWidth : pictureHeight;
    // Rows within `full` of the centre count fully, the two beyond by the part the box covers.
    const int full = std::max(static_cast<int>(std::floor(halfLength - 0.5)), 0);
    const double endWeight = std::clamp(halfLength - 0.5 - full, 0.0, 1.0);
    const double total = kShearOne * (2 * full + 1 + 2 * endWeight);  // a sheared 1 in the box
    const auto fullScale = static_cast<float>(1 / total);
    const auto endScale = static_cast<float>(endWeight / total);
    const int span = 2 * full + 3;  // rows of the box, its ends included

    auto draw = [&](int from, int to) {
        // Output row y reads sheared columns −whole − 1 … width − whole of its shift: the band
        // needs those of its first and its last row, and all between.
        const Shift firstShift = shiftAt(slope, from), lastShift = shiftAt(slope, to - 1);
        const int first = -std::max(firstShift.whole, lastShift.whole) - 1;
        const int count = width - std::min(firstShift.whole, lastShift.whole) - first + 1;
        const int lanes = 4 * count;
        std::vector<std::uint16_t> ring(static_cast<std::size_t>(span) * lanes);
        std::vector<std::int32_t> sum(static_cast<std::size_t>(lanes));
        std::vector<float> box(static_cast<std::size_t>(lanes));
        auto slot = [&](int y) {
            return ring.data() + static_cast<std::ptrdiff_t>(((y % span) + span) % span) * lanes;
        };
        RowReader reader(src, srcStride, pictureHeight, across);
        RowWriter writer(dst, dstStride, pictureHeight, across);
        auto shear = [&](int y) {
            shearRow(reader.row(std::clamp(y, 0, height - 1), height), width, shiftAt(slope, y),
                     first, count, slot(y));
        };
        for (int y = from - full - 1; y <= from + full + 1; ++y) shear(y);
        for (int y = from - full; y <= from + full; ++y) {
            const std::uint16_t* s = slot(y);
            for (int i = 0; i < lanes; ++i) sum[i] += s[i];
        }
        for (int y = from; y < to; ++y) {
            if (y > from) {
                // Slide down one row: the new bottom end replaces the old top end's slot.
                shear(y + full + 1);
                addRow(sum.data(), slot(y + full), slot(y - full - 1), lanes);
            }
            const Shift shift = shiftAt(slope, y);
            // Output x lies between sheared columns x − whole − 1 and x − whole.
            const int c = -shift.whole - 1 - first;
            boxRow(sum.data() + 4 * c, slot(y - full - 1) + 4 * c, slot(y + full + 1) + 4 * c,
                   fullScale, endScale, box.data(), 4 * (width + 1));
            unshearRow(box.data(), static_cast<float>(shift.weight) / kShearOne, writer.row(y),
                       4 * width);
        }
        writer.flush();
    };
    inBands(height, std::int64_t{width} * height, draw);
}

}  // namespace mirvo::platform
