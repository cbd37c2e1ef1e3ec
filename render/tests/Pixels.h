#pragma once
// Reading renderer pictures (Format_ARGB32_Premultiplied) in tests.
#include <QImage>
#include <QRect>
#include <QRgb>
#include <functional>

namespace mirvo::testing {

// The stored pixel, still premultiplied.
inline QRgb pixelAt(const QImage& image, int x, int y) {
    return reinterpret_cast<const QRgb*>(image.constScanLine(y))[x];
}

// The smallest rectangle holding every pixel of `area` (the whole picture when null) that `is`
// accepts; a null rectangle when there is none.
inline QRect boundsOf(const QImage& image, const std::function<bool(QRgb)>& is, QRect area = {}) {
    if (area.isNull()) area = image.rect();
    area &= image.rect();
    QRect out;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (is(pixelAt(image, x, y))) out |= QRect(x, y, 1, 1);
    return out;
}

// Opaque light text on a dark picture.
inline bool isWhite(QRgb p) {
    return qAlpha(p) > 200 && qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) > 200;
}
// Mostly opaque pure red, the accent the card tests draw with.
inline bool isRed(QRgb p) {
    return qAlpha(p) > 150 && qRed(p) > 150 && qGreen(p) < 90 && qBlue(p) < 90;
}

}  // namespace mirvo::testing
