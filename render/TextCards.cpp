#include "TextCards.h"

#include <QPainter>
#include <QString>
#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "BackgroundRenderer.h"
#include "Fonts.h"
#include "TextLayout.h"
#include "platform/ImageFilters.h"

namespace mirvo::TextCards {

namespace {

constexpr double kFadeSeconds = 0.35;
constexpr double kZoomSeconds = 0.9;
constexpr double kStartScale = 1.03;

enum class Decoration { none, barAbove, promptPrefix, plate, barUnder, glow };

// One card design. Sizes are fractions of the canvas height, most lengths fractions of the title
// size T; margins are fixed pixels plus a part that grows with T.
struct Design {
    std::string_view id;
    Fonts::Design face;
    double titleSize;     // T, × outH
    double subtitleSize;  // S, × outH
    QFont::Weight subtitleWeight;
    double titleKerning;  // × T
    double wrapLimit;     // × outW
    bool leftAligned;     // lines start at the left margin, the block sits at the lower left
    QPointF fixedMargin;  // px, py in pixels
    QPointF titleMargin;  // px, py in T
    double extraTop;      // × T
    Decoration decoration;
};

// The first entry is also what any unknown design id draws like.
// clang-format off
constexpr Design kDesigns[] = {
    {"classic", Fonts::Design::system, 0.082, 0.034, QFont::Medium, -0.02, 0.8, false, {8, 8},
     {0, 0}, 0, Decoration::none},
    {"editorial", Fonts::Design::serif, 0.082, 0.034, QFont::Medium, -0.01, 0.62, true, {8, 8},
     {0, 0}, 0.57, Decoration::barAbove},
    {"mono", Fonts::Design::monospaced, 0.062, 0.03, QFont::Normal, -0.02, 0.62, true, {8, 8},
     {0, 0}, 0, Decoration::promptPrefix},
    {"pill", Fonts::Design::system, 0.082, 0.034, QFont::Medium, -0.02, 0.8, false, {0, 0},
     {0.9, 0.5}, 0, Decoration::plate},
    {"underline", Fonts::Design::system, 0.082, 0.034, QFont::Medium, -0.02, 0.8, false, {8, 8},
     {0, 0}, 0, Decoration::barUnder},
    {"glow", Fonts::Design::rounded, 0.082, 0.034, QFont::Medium, -0.02, 0.8, false, {0, 0},
     {1, 0.6}, 0, Decoration::glow},
};
// clang-format on

const Design& designOf(std::string_view id) {
    for (const Design& d : kDesigns)
        if (d.id == id) return d;
    return kDesigns[0];
}

// The "mono" title starts with an accent angle mark and a space.
const QString kPrompt = QStringLiteral("\u203A ");

struct Line {
    QString text;
    bool isTitle;
    double w;
    double ascent;
    double descent;
    double gapAfter;  // extra space below the line before the next one
};

// The title line drawn into a layer of its own in the accent colour and blurred, under the text.
void drawGlow(QPainter& painter, QSize size, const QFont& font, QPointF baseline,
              const QString& text, QColor accent, double blur) {
    QImage layer(size, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter p(&layer);
        p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        p.setFont(font);
        accent.setAlphaF(0.95f);
        p.setPen(accent);
        p.drawText(baseline, text);
    }
    // A shadow of blur B spreads about like a Gaussian of sigma B / 2.
    painter.drawImage(QPointF(0, 0), platform::gaussianBlur(layer, blur / 2));
}

}  // namespace

QImage textCardImage(const TextCard& card, double outW, double outH, bool backgroundIsLight) {
    const Design& d = designOf(card.design);
    const QColor accent = BackgroundRenderer::color(card.accentHex, 1);
    const double T = d.titleSize * outH, S = d.subtitleSize * outH;

    QFont titleFont = Fonts::font(d.face, T, QFont::Bold);
    const QFont promptFont = titleFont;  // the angle mark is drawn without the title's kerning
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, d.titleKerning * T);
    QFont subtitleFont = Fonts::font(d.face, S, d.subtitleWeight);
    subtitleFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.01 * S);
    const QFontMetricsF tm = Fonts::metrics(titleFont), sm = Fonts::metrics(subtitleFont);
    const QColor textColor = backgroundIsLight ? QColor::fromRgbF(0.08f, 0.08f, 0.08f) : Qt::white;
    QColor subtitleColor = textColor;
    subtitleColor.setAlphaF(0.72f);

    const bool prompt = d.decoration == Decoration::promptPrefix;
    const std::string title = (prompt ? kPrompt.toStdString() : std::string()) + card.title;
    const auto measure = [&tm](const std::string& s) {
        return tm.horizontalAdvance(QString::fromStdString(s));
    };
    std::vector<std::string> titleLines{title};
    if (measure(title) > d.wrapLimit * outW) {
        // The angle mark counts as a word here.
        auto [first, second] = TextLayout::splitInTwo(title, measure);
        titleLines = {std::move(first), std::move(second)};
    }

    const bool hasSubtitle = card.subtitle && !card.subtitle->empty();
    std::vector<Line> lines;
    for (const std::string& t : titleLines) {
        const QString text = QString::fromStdString(t);
        lines.push_back(
            {text, true, tm.horizontalAdvance(text), tm.ascent(), tm.descent(), 0.08 * T});
    }
    lines.back().gapAfter =
        (d.decoration == Decoration::barUnder ? 0.35 * T : 0) + (hasSubtitle ? 0.45 * T : 0);
    if (hasSubtitle) {
        const QString text = QString::fromStdString(*card.subtitle);
        lines.push_back({text, false, sm.horizontalAdvance(text), sm.ascent(), sm.descent(), 0});
    }

    double blockW = 0, blockH = 0;
    for (const Line& l : lines) {
        blockW = std::max(blockW, l.w);
        blockH += l.ascent + l.descent + l.gapAfter;
    }
    const double px = d.fixedMargin.x() + d.titleMargin.x() * T;
    const double py = d.fixedMargin.y() + d.titleMargin.y() * T;
    const int width = int(std::ceil(blockW + 2 * px));
    const int height = int(std::ceil(blockH + d.extraTop * T + 2 * py));

    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);

    if (d.decoration == Decoration::plate) {
        // Lightens a dark background and darkens a light one.
        const QColor ink = backgroundIsLight ? Qt::black : Qt::white;
        QColor fill = ink, outline = ink;
        fill.setAlphaF(backgroundIsLight ? 0.06f : 0.10f);
        outline.setAlphaF(0.28f);
        p.setPen(QPen(outline, 2));
        p.setBrush(fill);
        const double radius = std::min(0.9 * T, height / 2.0);
        p.drawRoundedRect(QRectF(1, 1, width - 2, height - 2), radius, radius);
    }

    // Lines are laid from the top of the text area down (y-up: y = H − py, decreasing).
    double top = py;
    if (d.decoration == Decoration::barAbove) {
        p.fillRect(QRectF(px, top, 1.6 * T, 0.12 * T), accent);
        top += 0.57 * T;
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& l = lines[i];
        const double x = d.leftAligned ? px : (width - l.w) / 2;
        const QPointF baseline(x, top + l.ascent);
        p.setFont(l.isTitle ? titleFont : subtitleFont);
        p.setPen(l.isTitle ? textColor : subtitleColor);
        const bool glowing = l.isTitle && d.decoration == Decoration::glow;
        if (glowing) drawGlow(p, image.size(), titleFont, baseline, l.text, accent, 0.55 * T);
        if (i == 0 && prompt) {
            // QString::mid counts UTF-16 units and stops at the end: the mark and the space are
            // one unit each, and a first line holding the mark alone leaves nothing after it.
            p.setFont(promptFont);
            p.setPen(accent);
            p.drawText(baseline, kPrompt);
            p.setFont(titleFont);
            p.setPen(textColor);
            p.drawText(baseline + QPointF(Fonts::metrics(promptFont).horizontalAdvance(kPrompt), 0),
                       l.text.mid(kPrompt.size()));
        } else {
            p.drawText(baseline, l.text);
            // A glowing line is the line laid down with its halo and then once more plainly over
            // it: two layers of text, whose antialiased edges fill in a little.
            if (glowing) p.drawText(baseline, l.text);
        }
        if (l.isTitle && d.decoration == Decoration::barUnder && l.gapAfter > 0.3 * T) {
            const double barW = std::max(0.38 * l.w, 2.2 * T);
            p.fillRect(
                QRectF((width - barW) / 2, baseline.y() + l.descent + 0.13 * T, barW, 0.09 * T),
                accent);
        }
        top += l.ascent + l.descent + l.gapAfter;
    }
    return image;
}

std::string cacheKey(const TextCard& card) {
    const char sep = '\x1F';
    return card.title + sep + card.subtitle.value_or("") + sep + card.design + sep + card.accentHex;
}

Placement placement(const TextCard& card, double progress, QSizeF block, double outW, double outH) {
    const double d = card.duration, t = progress * d;
    Placement out;
    out.alpha = std::max(
        0.0, std::min(std::min(t / kFadeSeconds, 1.0), std::min((d - t) / kFadeSeconds, 1.0)));
    const double e = std::clamp(t / kZoomSeconds, 0.0, 1.0);
    out.scale = kStartScale - (kStartScale - 1) * (1 - std::pow(1 - e, 3));
    const QSizeF size = block * out.scale;
    if (designOf(card.design).leftAligned) {
        // The bottom-left corner stays at (0.09 outW, 0.14 outH) up from the bottom edge, so the
        // block grows up and to the right from it.
        out.rect = QRectF(QPointF(0.09 * outW, outH - 0.14 * outH - size.height()), size);
    } else {
        out.rect = QRectF(QPointF((outW - size.width()) / 2, (outH - size.height()) / 2), size);
    }
    return out;
}

}  // namespace mirvo::TextCards
