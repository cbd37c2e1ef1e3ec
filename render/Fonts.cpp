#include "Fonts.h"

#include <QImage>

namespace mirvo::Fonts {

namespace {
// QImage reports 96 dpi (3780 dots per metre, rounded), so a point is 4/3 pixels.
constexpr double kPointsPerPixel = 72.0 / 96.0;
}  // namespace

const char* family(Design design) {
    switch (design) {
        case Design::serif: return "Noto Serif";
        case Design::monospaced: return "JetBrains Mono";
        case Design::rounded: return "Comfortaa";
        default: return "Inter";
    }
}

QStringList families(Design design) {
    // JetBrains Mono lacks the key symbols of chips (⏎, ⌫, ⇥, ⎋ …) and the other faces may lack
    // some too: Qt then falls back glyph by glyph down this list before asking fontconfig, so
    // the substitute looks the same on every machine. DejaVu keeps the design's character; the
    // two Noto symbol faces have what it lacks.
    const char* dejaVu = design == Design::monospaced ? "DejaVu Sans Mono"
                         : design == Design::serif    ? "DejaVu Serif"
                                                      : "DejaVu Sans";
    return {QString::fromLatin1(family(design)), QString::fromLatin1(dejaVu),
            QStringLiteral("Noto Sans Symbols2"), QStringLiteral("Noto Sans Symbols")};
}

QFont font(Design design, double pixelSize, QFont::Weight weight) {
    QFont f;
    f.setFamilies(families(design));
    f.setPointSizeF(pixelSize * kPointsPerPixel);
    f.setWeight(weight);
    f.setStyleHint(design == Design::monospaced ? QFont::Monospace
                   : design == Design::serif    ? QFont::Serif
                                                : QFont::SansSerif);
    f.setHintingPreference(QFont::PreferNoHinting);  // sizes scale smoothly with the canvas
    f.setKerning(true);
    return f;
}

QFontMetricsF metrics(const QFont& font) {
    static const QImage device(1, 1, QImage::Format_ARGB32_Premultiplied);
    return QFontMetricsF(font, &device);
}

}  // namespace mirvo::Fonts
