#pragma once
// Small pictures to mark and frame in the screenshot tests: a window-like screenshot, a plain grey
// one, and one of noise whose every pixel differs from its neighbours.
#include <QColor>
#include <QImage>
#include <QPainter>
#include <cstdint>

namespace mirvo::app {

inline constexpr QRgb shotTestGrey = 0xFFC8C8C8;

inline QImage shotPlainPicture(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(shotTestGrey);
    return image;
}

// A light window with a title bar, a side bar and lines of dark "text", opaque.
inline QImage shotTestPicture(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(246, 247, 250));
    QPainter p(&image);
    p.fillRect(0, 0, w, 24, QColor(52, 58, 70));
    p.fillRect(0, 24, w / 4, h - 24, QColor(226, 232, 242));
    for (int y = 40; y + 8 < h; y += 18)
        for (int x = w / 4 + 12; x < w - 20; x += 46 + (x * 7 + y) % 23)
            p.fillRect(x, y, 30 + (x + y) % 13, 7, QColor(40, 48, 60));
    p.fillRect(w / 4 + 12, h / 2, w / 3, h / 5, QColor(90, 150, 230));
    return image;
}

inline QImage shotNoisePicture(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    std::uint32_t seed = 2463534242u;
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            seed ^= seed << 13;
            seed ^= seed >> 17;
            seed ^= seed << 5;
            row[x] = 0xFF000000u | (seed & 0xFFFFFFu);
        }
    }
    return image;
}

}  // namespace mirvo::app
