#pragma once
// A busy 1920x1080 desktop picture for the capture benches; consecutive indices differ everywhere
// that a real desktop changes (scrolling text, a playing video).
#include <QImage>
#include <cstdint>

namespace mirvo::bench {

constexpr int kBusyWidth = 1920, kBusyHeight = 1080;

// A busy desktop: a text pane of dense one-pixel glyph strokes over panels of colour, a photo with
// grain, a list; each picture scrolls the text by a few rows so that no two are alike.
inline QImage busyPicture(int index) {
    QImage image(kBusyWidth, kBusyHeight, QImage::Format_RGB32);
    std::uint32_t seed = 2463534242u;
    for (int y = 0; y < kBusyHeight; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        const int textY = y + index * 3;
        const bool textRow = (textY % 18) < 12;
        for (int x = 0; x < kBusyWidth; ++x) {
            seed ^= seed << 13;
            seed ^= seed >> 17;
            seed ^= seed << 5;
            std::uint32_t pixel;
            if (x < 1280) {
                const bool panel = ((x / 320) + (y / 270)) % 3 == 0;
                pixel = panel ? 0xffe8ecf4u : 0xfffafafau;
                // Glyph-like strokes: a hash of the scrolled position, so that text moves.
                const std::uint32_t h = (static_cast<std::uint32_t>(x) * 73856093u) ^
                                        (static_cast<std::uint32_t>(textY) * 19349663u);
                if (textRow && (h >> 7) % 10 < 3) pixel = 0xff202a36u;
            } else if (y < 360) {
                // A photo or video: a gradient with a little grain.
                const std::uint32_t r = (x * 255 / kBusyWidth + (seed & 7)) & 255;
                const std::uint32_t g = (y * 255 / 360 + ((seed >> 4) & 7)) & 255;
                const std::uint32_t b = (128 + index * 8 + ((seed >> 8) & 7)) & 255;
                pixel = 0xff000000u | r << 16 | g << 8 | b;
            } else {
                // A side bar of list entries.
                pixel = (y / 40) % 2 ? 0xfff0f2f5u : 0xffffffffu;
                const std::uint32_t h = (static_cast<std::uint32_t>(x) * 83492791u) ^
                                        (static_cast<std::uint32_t>(y) * 2654435761u);
                if ((y % 40) > 14 && (y % 40) < 26 && x < 1700 && (h >> 9) % 10 < 3)
                    pixel = 0xff3a4350u;
            }
            row[x] = pixel;
        }
    }
    return image;
}

}  // namespace mirvo::bench
