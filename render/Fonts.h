#pragma once
// The typefaces the renderer draws with, all Debian packages: the system face is Inter, serif is
// Noto Serif, monospaced is JetBrains Mono and rounded is Comfortaa, each falling back glyph by
// glyph to DejaVu and the Noto symbol faces. Sizes are in pixels of the picture drawn into; every
// picture the renderer makes is a QImage at Qt's default 96 dpi. Needs a QGuiApplication.
// Thread-safe (QFont is a value).
#include <QFont>
#include <QFontMetricsF>
#include <QStringList>

namespace mirvo::Fonts {

enum class Design { system, serif, monospaced, rounded };

QFont font(Design design, double pixelSize, QFont::Weight weight);

// Metrics in pixels of a renderer picture (the device's dpi matters for point-sized fonts).
QFontMetricsF metrics(const QFont& font);

// The family name used for a design.
const char* family(Design design);

// The design's family followed by the installed faces that supply glyphs it lacks, in the order
// Qt tries them (fonts-dejavu-core, fonts-noto-core).
QStringList families(Design design);

}  // namespace mirvo::Fonts
