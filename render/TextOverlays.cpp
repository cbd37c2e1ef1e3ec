#include "TextOverlays.h"

#include <QPainter>
#include <QString>
#include <algorithm>
#include <cmath>

#include "Fonts.h"
#include "TextLayout.h"

namespace mirvo::TextOverlays {

namespace {

// How one kind of overlay looks. Every length is a fraction of the font size f, and f a fraction
// of the canvas height, so the pictures keep their proportions at every output size.
struct Look {
    Fonts::Design design;
    double fontSize;       // f, × outH
    double letterSpacing;  // × f
    double marginX;        // px, × f
    double marginY;        // py, × f
    double plateAlpha;
};
constexpr Look kChip{Fonts::Design::monospaced, 0.032, 0, 0.9, 0.5, 0.78};
constexpr Look kCaption{Fonts::Design::system, 0.034, 0, 0.85, 0.45, 0.72};
constexpr Look kChapter{Fonts::Design::system, 0.028, 0.02, 0.8, 0.42, 0.66};

constexpr double kCaptionLineGap = 0.25;    // × f
constexpr double kCaptionMaxRadius = 0.55;  // × f
constexpr double kCaptionWrap = 0.72;       // × outW

QFont fontOf(const Look& look, double f) {
    QFont font = Fonts::font(look.design, f, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, look.letterSpacing * f);
    return font;
}

// A transparent W × H picture with the plate drawn: the picture inset by one pixel, rounded, in
// the dark translucent plate colour. The painter is left ready for white text.
QImage plate(int width, int height, double radius, double alpha) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgbF(0.06f, 0.07f, 0.10f, float(alpha)));
    p.drawRoundedRect(QRectF(1, 1, width - 2, height - 2), radius, radius);
    return image;
}

void drawText(QImage& image, const QFont& font, QPointF baseline, const QString& text) {
    QPainter p(&image);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(baseline, text);
}

// The chip and the chapter title: one line on a full pill.
QImage singleLine(const std::string& text, const Look& look, double outH) {
    const double f = look.fontSize * outH;
    const QFont font = fontOf(look, f);
    const QFontMetricsF m = Fonts::metrics(font);
    const QString line = QString::fromStdString(text);
    const double px = look.marginX * f, py = look.marginY * f;
    const int width = int(std::ceil(m.horizontalAdvance(line) + 2 * px));
    const int height = int(std::ceil(m.ascent() + m.descent() + 2 * py));
    QImage image = plate(width, height, height / 2.0 - 1, look.plateAlpha);
    // Left-aligned at px (rounding slack stays on the right), baseline py + d above the bottom.
    drawText(image, font, QPointF(px, height - py - m.descent()), line);
    return image;
}

}  // namespace

QImage chipImage(const std::string& label, double /*outW*/, double outH) {
    return singleLine(label, kChip, outH);
}

QImage chapterImage(const std::string& title, double /*outW*/, double outH) {
    return singleLine(title, kChapter, outH);
}

QImage captionImage(const std::string& text, double outW, double outH) {
    const double f = kCaption.fontSize * outH;
    const QFont font = fontOf(kCaption, f);
    const QFontMetricsF m = Fonts::metrics(font);
    const auto measure = [&m](const std::string& s) {
        return m.horizontalAdvance(QString::fromStdString(s));
    };

    std::vector<QString> lines;
    if (measure(text) <= kCaptionWrap * outW) {
        lines = {QString::fromStdString(text)};
    } else {
        // A caption without words still gets its two (empty) lines rather than none.
        const auto [first, second] = TextLayout::splitInTwo(text, measure);
        lines = {QString::fromStdString(first), QString::fromStdString(second)};
    }

    double widest = 0;
    for (const QString& line : lines) widest = std::max(widest, m.horizontalAdvance(line));
    const double px = kCaption.marginX * f, py = kCaption.marginY * f;
    const double a = m.ascent(), h = a + m.descent(), gap = kCaptionLineGap * f;
    const double k = double(lines.size());
    const int width = int(std::ceil(2 * px + widest));
    const int height = int(std::ceil(2 * py + (k - 1) * gap + k * h));
    QImage image = plate(width, height, std::min(kCaptionMaxRadius * f, height / 2.0 - 1),
                         kCaption.plateAlpha);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Centred; line i's baseline sits py + i (gap + h) + a below the top edge.
        const double x = (width - m.horizontalAdvance(lines[i])) / 2;
        drawText(image, font, QPointF(x, py + double(i) * (gap + h) + a), lines[i]);
    }
    return image;
}

}  // namespace mirvo::TextOverlays
