#pragma once
// Tiny movies for tests: every frame one solid colour, written with the real encoder; and a way to
// spoil the ProRes frames of a movie from one on.
#include <QColor>
#include <QImage>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/media/VideoEncoder.h"

namespace mirvo::testing {

struct SolidFrame {
    QColor colour;
    std::int64_t index;  // shown at index / fps
};

inline void writeSolidMovie(const std::filesystem::path& file,
                            const platform::VideoEncoderSettings& settings,
                            const std::vector<SolidFrame>& frames) {
    platform::VideoEncoder encoder(file, settings);
    for (const SolidFrame& f : frames) {
        QImage image(settings.width, settings.height, QImage::Format_ARGB32_Premultiplied);
        image.fill(f.colour);
        encoder.append(image, f.index);
    }
    encoder.finish();
}

// The largest difference of one channel between any pixel and `colour`; alpha included.
inline int maxDifference(const QImage& image, QColor colour) {
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    int worst = 0;
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            worst = std::max({worst, std::abs(qRed(line[x]) - colour.red()),
                              std::abs(qGreen(line[x]) - colour.green()),
                              std::abs(qBlue(line[x]) - colour.blue()),
                              std::abs(qAlpha(line[x]) - colour.alpha())});
    }
    return worst;
}

// Breaks the "icpf" mark that opens every ProRes frame, for frames `from` (counted from 0) on,
// so that the decoder refuses them while the container still reads.
inline void spoilProResFrames(const std::filesystem::path& file, int from) {
    std::string bytes;
    {
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    int seen = 0;
    for (std::size_t at = bytes.find("icpf"); at != std::string::npos;
         at = bytes.find("icpf", at + 4))
        if (seen++ >= from) bytes.replace(at, 4, "xxxx");
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace mirvo::testing
