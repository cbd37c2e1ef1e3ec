#include "BackgroundRenderer.h"

#include <QImageReader>
#include <QLinearGradient>
#include <QPainterPath>
#include <QPen>
#include <QRadialGradient>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <type_traits>
#include <variant>

namespace mirvo::BackgroundRenderer {

namespace {

using Background = StyleSpec::Background;

// All geometry below is written with the origin at the bottom-left corner and y growing upwards,
// so that the formulas read the same as the canvas layout they come from. One flip per entry point.
void useBottomLeftOrigin(QPainter& painter, double height) {
    painter.translate(0, height);
    painter.scale(1, -1);
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Only the low 24 bits are ever used, so keeping just those while scanning gives the same colour
// as scanning the whole number and masking afterwards, without overflow.
std::uint32_t scanHex(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && isSpace(s[i])) ++i;
    if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) i += 2;
    std::uint32_t value = 0;
    for (; i < s.size() && hexDigit(s[i]) >= 0; ++i)
        value = ((value << 4) | std::uint32_t(hexDigit(s[i]))) & 0xFFFFFF;
    return value;
}

// The first character may be a multi-byte UTF-8 sequence; drop all of it.
std::string_view dropFirstCharacter(std::string_view s) {
    if (s.empty()) return s;
    std::size_t n = 1;
    while (n < s.size() && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) ++n;
    return s.substr(n);
}

QColor opaque(const std::string& hex) {
    return color(hex, 1.0);
}

void fillCanvas(QPainter& painter, double w, double h, const QBrush& brush) {
    painter.fillRect(QRectF(0, 0, w, h), brush);
}

// Draws `image` right side up into `rect`, given in the bottom-left frame: un-flip locally around
// the rectangle, as an image drawn straight under the flip would come out upside down.
void drawUpright(QPainter& painter, const QRectF& rect, const QImage& image) {
    painter.save();
    painter.translate(rect.left(), rect.top() + rect.height());
    painter.scale(1, -1);
    painter.drawImage(QRectF(0, 0, rect.width(), rect.height()), image);
    painter.restore();
}

void drawImageBackground(QPainter& painter, const std::string& path, double w, double h) {
    const int maxPixels = 2 * static_cast<int>(std::max(w, h));
    const std::optional<QImage> picture = decode(path, maxPixels);
    if (!picture) {
        // The only sign of a missing or unreadable background file.
        fillCanvas(painter, w, h, QColor::fromRgbF(0.1f, 0.1f, 0.1f));
        return;
    }
    const double iw = picture->width(), ih = picture->height();
    const double s = std::max(w / iw, h / ih);  // aspect fill, cropped equally on both sides
    const double dw = s * iw, dh = s * ih;
    drawUpright(painter, QRectF((w - dw) / 2, (h - dh) / 2, dw, dh), *picture);
}

void drawAngledGradient(QPainter& painter, const Background::Gradient& g, double w, double h) {
    const std::size_t n = g.colors.size();
    if (n == 0) {
        // Nothing to blend: keep the canvas opaque rather than leave a hole behind the recording.
        fillCanvas(painter, w, h, Qt::black);
        return;
    }
    const double r = std::max(w, h) / 2;
    const double theta = g.angle * std::numbers::pi / 180;
    QLinearGradient gradient(w / 2 - r * std::cos(theta), h / 2 + r * std::sin(theta),
                             w / 2 + r * std::cos(theta), h / 2 - r * std::sin(theta));
    gradient.setSpread(QGradient::PadSpread);  // extended beyond both ends
    for (std::size_t i = 0; i < n; ++i)
        gradient.setColorAt(double(i) / double(std::max<std::size_t>(n - 1, 1)),
                            opaque(g.colors[i]));
    // A single colour has one stop and so paints evenly.
    fillCanvas(painter, w, h, gradient);
}

void drawRadial(QPainter& painter, const Background::Radial& rad, double w, double h) {
    const double m = std::max(w, h);
    // Two circles: radius 0 at the focus a tenth of the height above the centre, radius 0.75 M at
    // the centre; padding continues the outer colour beyond the end circle.
    QRadialGradient gradient(QPointF(0.5 * w, 0.5 * h), 0.75 * m, QPointF(0.5 * w, 0.6 * h), 0);
    gradient.setSpread(QGradient::PadSpread);
    gradient.setColorAt(0, opaque(rad.inner));
    gradient.setColorAt(1, opaque(rad.outer));
    fillCanvas(painter, w, h, gradient);
}

struct Spot {
    double x, y, radius;  // fractions of W, H and M
};
constexpr std::array<Spot, 5> kSpots = {{
    {0.18, 0.75, 0.55},
    {0.85, 0.25, 0.6},
    {0.55, 0.95, 0.5},
    {0.95, 0.85, 0.45},
    {0.08, 0.15, 0.42},
}};

void drawBlobs(QPainter& painter, const Background::Blobs& blobs, double w, double h) {
    fillCanvas(painter, w, h, opaque(blobs.base));
    const double m = std::max(w, h);
    auto paintSpot = [&](const Spot& spot, const QColor& colour) {
        const QPointF centre(w * spot.x, h * spot.y);
        const double radius = m * spot.radius;
        QColor clear = colour;
        clear.setAlphaF(0);
        QRadialGradient gradient(centre, radius);
        gradient.setColorAt(0, colour);
        gradient.setColorAt(1, clear);
        // Not extended: only the disc is painted, nothing beyond the end circle.
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        painter.drawEllipse(centre, radius, radius);
    };
    for (std::size_t i = 0; i < blobs.colors.size(); ++i) {
        const QColor colour = color(blobs.colors[i], 0.75);
        paintSpot(kSpots[i % kSpots.size()], colour);
        if (i == 0) paintSpot(kSpots[(i + 2) % kSpots.size()], colour);
    }
}

// Same as drawPattern() but already in the bottom-left frame.
void paintPattern(std::string_view kind, QPainter& painter, double w, double h, const QColor& ink,
                  double t) {
    const int cols = static_cast<int>(w / t) + 2;
    const int rows = static_cast<int>(h / t) + 2;
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    double lineWidth = 0;  // 0: the shapes are filled, not stroked
    auto forEachGridPoint = [&](auto&& visit) {
        for (int i = 0; i < cols; ++i)
            for (int j = 0; j < rows; ++j) visit(i, j, i * t, j * t);
    };

    if (kind == "dots") {
        forEachGridPoint([&](int, int, double x, double y) {
            path.addEllipse(QPointF(x, y), 0.08 * t, 0.08 * t);
        });
    } else if (kind == "grid") {
        lineWidth = std::max(0.02 * t, 1.0);
        for (int i = 0; i < cols; ++i) {
            path.moveTo(i * t, 0);
            path.lineTo(i * t, h);
        }
        for (int j = 0; j < rows; ++j) {
            path.moveTo(0, j * t);
            path.lineTo(w, j * t);
        }
    } else if (kind == "diagonal") {
        lineWidth = std::max(0.06 * t, 1.0);
        // Positions come from a step count, not repeated addition, so long rows do not drift.
        for (int k = 0; - h + k * t < w + h; ++k) {
            const double x = -h + k * t;
            path.moveTo(x, 0);
            path.lineTo(x + h, h);
        }
    } else if (kind == "waves") {
        lineWidth = std::max(0.05 * t, 1.0);
        for (int k = 0; - t + k * 0.6 * t < h + t; ++k) {
            const double y = -t + k * 0.6 * t;
            path.moveTo(0, y);
            for (int m = 0; m * t < w; ++m) {
                const double x = m * t;
                path.cubicTo(x + 0.25 * t, y + 0.4 * t, x + 0.75 * t, y - 0.4 * t, x + t, y);
            }
        }
    } else if (kind == "hex") {
        lineWidth = std::max(0.03 * t, 1.0);
        const double s = 0.5 * t;
        const double step = s * std::sqrt(3.0);
        for (int k = 0; k * 1.5 * s < h + s; ++k) {
            const double y = k * 1.5 * s;
            const double x0 = k % 2 == 0 ? 0 : step / 2;
            for (int m = 0; x0 + m * step < w + step; ++m) {
                const double x = x0 + m * step;
                for (int corner = 0; corner < 6; ++corner) {
                    const double phi = (30 + 60 * corner) * std::numbers::pi / 180;
                    const QPointF p(x + s * std::cos(phi), y + s * std::sin(phi));
                    corner == 0 ? path.moveTo(p) : path.lineTo(p);
                }
                path.closeSubpath();
            }
        }
    } else if (kind == "rings") {
        lineWidth = std::max(0.03 * t, 1.0);
        const double limit = std::hypot(w, h) / 2;
        for (int k = 0; (k + 0.5) * t < limit; ++k) {
            const double radius = (k + 0.5) * t;
            path.addEllipse(QPointF(w / 2, h / 2), radius, radius);
        }
    } else if (kind == "checker") {
        forEachGridPoint([&](int i, int j, double x, double y) {
            if ((i + j) % 2 == 0) path.addRect(QRectF(x, y, t, t));
        });
    } else if (kind == "cross") {
        lineWidth = std::max(0.05 * t, 1.0);
        const double arm = 0.14 * t;
        forEachGridPoint([&](int, int, double x, double y) {
            path.moveTo(x - arm, y);
            path.lineTo(x + arm, y);
            path.moveTo(x, y - arm);
            path.lineTo(x, y + arm);
        });
    } else if (kind == "halftone") {
        forEachGridPoint([&](int, int, double x, double y) {
            const double radius = t * (0.05 + 0.32 * ((x / w) + (1 - y / h)) / 2);
            path.addEllipse(QPointF(x, y), radius, radius);
        });
    } else {
        return;  // unknown kinds leave the paper alone
    }

    if (lineWidth > 0) {
        // Butt caps and mitre joins (limit 10) are the defaults the pattern sizes were chosen
        // with; Qt's own defaults (square caps, bevel joins) would lengthen every short line.
        QPen pen(ink, lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        pen.setMiterLimit(10);
        painter.strokePath(path, pen);
    } else {
        painter.fillPath(path, ink);
    }
}

}  // namespace

QColor color(std::string_view hex, double alpha) {
    const std::uint32_t value = scanHex(dropFirstCharacter(hex));
    QColor c =
        QColor::fromRgb(int((value >> 16) & 0xFF), int((value >> 8) & 0xFF), int(value & 0xFF));
    c.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return c;
}

QImage image(const Background& background, int width, int height) {
    QImage canvas(std::max(width, 1), std::max(height, 1), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    draw(background, painter, canvas.width(), canvas.height());
    return canvas;
}

void draw(const Background& background, QPainter& painter, double width, double height) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    useBottomLeftOrigin(painter, height);
    const double w = width, h = height;
    std::visit(
        [&](const auto& c) {
            using Case = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<Case, Background::LinearGradient>) {
                // From the top edge down to the bottom edge; it spans the whole canvas, so
                // whether it extends beyond its ends makes no difference.
                QLinearGradient gradient(w / 2, h, w / 2, 0);
                gradient.setColorAt(0, opaque(c.top));
                gradient.setColorAt(1, opaque(c.bottom));
                fillCanvas(painter, w, h, gradient);
            } else if constexpr (std::is_same_v<Case, Background::Color>) {
                fillCanvas(painter, w, h, opaque(c.hex));
            } else if constexpr (std::is_same_v<Case, Background::Image>) {
                drawImageBackground(painter, c.path, w, h);
            } else if constexpr (std::is_same_v<Case, Background::Gradient>) {
                drawAngledGradient(painter, c, w, h);
            } else if constexpr (std::is_same_v<Case, Background::Radial>) {
                drawRadial(painter, c, w, h);
            } else if constexpr (std::is_same_v<Case, Background::Blobs>) {
                drawBlobs(painter, c, w, h);
            } else if constexpr (std::is_same_v<Case, Background::Pattern>) {
                fillCanvas(painter, w, h, opaque(c.paper));
                // A fraction of the height, so the look is the same at every output size.
                const double tile = std::max(h * c.scale, 6.0);
                paintPattern(c.kind, painter, w, h, opaque(c.ink), tile);
            }
        },
        background.value);
    painter.restore();
}

void drawPattern(std::string_view kind, QPainter& painter, double width, double height,
                 const QColor& ink, double tile) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    useBottomLeftOrigin(painter, height);
    paintPattern(kind, painter, width, height, ink, tile);
    painter.restore();
}

std::optional<QImage> decode(const std::string& path, int maxPixels) {
    QImageReader reader(QString::fromStdString(path));
    reader.setAutoTransform(true);
    const QSize full = reader.size();  // before the orientation; scaling is the same either way
    const int longest = std::max(full.width(), full.height());
    const int limit = std::max(maxPixels, 1);
    if (longest > limit) {
        const double s = double(limit) / longest;
        reader.setScaledSize(QSize(std::max(1, int(std::lround(full.width() * s))),
                                   std::max(1, int(std::lround(full.height() * s)))));
    }
    QImage picture = reader.read();
    if (picture.isNull()) return std::nullopt;
    // Some formats cannot tell their size before decoding; bound those afterwards.
    if (std::max(picture.width(), picture.height()) > limit)
        picture = picture.scaled(limit, limit, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return picture;
}

}  // namespace mirvo::BackgroundRenderer
