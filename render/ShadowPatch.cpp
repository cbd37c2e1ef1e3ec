#include "render/ShadowPatch.h"

#include <algorithm>
#include <cmath>

#include "platform/ImageFilters.h"

namespace mirvo {

namespace {

// The sigma, in pixels, a shadow is blurred with at most: a wider one is blurred smaller.
constexpr double kSigmaKept = 4;

}  // namespace

int ShadowPatch::marginFor(double sigma) {
    return static_cast<int>(std::ceil(3 * std::max(sigma, 0.0)));
}

ShadowPatch::ShadowPatch(double radius, double sigma) {
    margin = marginFor(sigma);
    const int corner = static_cast<int>(std::ceil(std::max(radius, 0.0)));
    piece = 2 * margin + corner;
    const int side = 2 * piece + 1;
    // A wide blur is made at a reduced size and stretched back: a soft shadow has nothing finer
    // than a few sigma to lose, and a blur of the whole tile reaching 3 sigma either way cost a
    // wide shadow's compositor a tenth of a second before its first frame.
    const double shrink = std::max(1.0, sigma / kSigmaKept);
    const int reduced = std::max(1, static_cast<int>(std::ceil(side / shrink)));
    const double scale = static_cast<double>(reduced) / side;
    QImage shape(reduced, reduced, QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    QPainter p(&shape);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.scale(scale, scale);
    const double inner = side - 2.0 * margin;
    p.drawRoundedRect(QRectF(margin, margin, inner, inner), radius, radius);
    p.end();
    tile = platform::gaussianBlur(shape, sigma * scale);
    if (reduced != side)
        tile = tile.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

bool ShadowPatch::draw(QPainter& p, const QRectF& rect) const {
    const int x = static_cast<int>(std::lround(rect.x() - margin));
    const int y = static_cast<int>(std::lround(rect.y() - margin));
    const int w = static_cast<int>(std::lround(rect.width() + 2 * margin));
    const int h = static_cast<int>(std::lround(rect.height() + 2 * margin));
    if (w < 2 * piece + 1 || h < 2 * piece + 1) return false;
    const int k = piece;
    const int mw = w - 2 * k, mh = h - 2 * k;
    // Whole pixels only, so that neighbouring pieces meet without seams.
    p.drawImage(QRect(x, y, k, k), tile, QRect(0, 0, k, k));
    p.drawImage(QRect(x + w - k, y, k, k), tile, QRect(k + 1, 0, k, k));
    p.drawImage(QRect(x, y + h - k, k, k), tile, QRect(0, k + 1, k, k));
    p.drawImage(QRect(x + w - k, y + h - k, k, k), tile, QRect(k + 1, k + 1, k, k));
    p.drawImage(QRect(x + k, y, mw, k), tile, QRect(k, 0, 1, k));
    p.drawImage(QRect(x + k, y + h - k, mw, k), tile, QRect(k, k + 1, 1, k));
    p.drawImage(QRect(x, y + k, k, mh), tile, QRect(0, k, k, 1));
    p.drawImage(QRect(x + w - k, y + k, k, mh), tile, QRect(k + 1, k, k, 1));
    p.fillRect(QRect(x + k, y + k, mw, mh), tile.pixelColor(k, k));
    return true;
}

}  // namespace mirvo
