#pragma once
// Title and end cards: the card's text block in one of six designs, rasterised once, and where
// and how strongly it shows at a point of the card's time. Needs a QGuiApplication.
#include <QImage>
#include <QRectF>
#include <string>

#include "core/SideMediaPlans.h"

namespace mirvo::TextCards {

// The text block of a card (Format_ARGB32_Premultiplied, top-left origin). Text is near-black on
// a light background and white otherwise.
QImage textCardImage(const TextCard& card, double outW, double outH, bool backgroundIsLight);

// Title, subtitle (empty when absent), design and accent joined by U+001F: cards that differ only
// in duration share one block.
std::string cacheKey(const TextCard& card);

struct Placement {
    double alpha = 1;  // fade in and out over 0.35 s
    double scale = 1;  // 103 % easing to 100 % over the first 0.9 s
    QRectF rect;       // where the scaled block lands, canvas pixels, top-left origin
};
// The block of size `block` at `progress` (0 to 1 through the card) on an outW x outH canvas.
Placement placement(const TextCard& card, double progress, QSizeF block, double outW, double outH);

}  // namespace mirvo::TextCards
