#pragma once
// The pointer sprites (arrow, I-beam, pointing hand) and the click ring, drawn in code once per
// process at 8x their point size so that scaling them to any output stays sharp. Thread-safe
// (built under a one-time initialisation, read-only afterwards). A sprite whose bitmap could not be
// allocated is a null image and draws nothing.
#include <QImage>
#include <QPointF>
#include <string_view>

namespace mirvo::CursorSprite {

const QImage& arrow();         // 192 x 288
const QImage& iBeam();         // 160 x 288
const QImage& pointingHand();  // 208 x 288
const QImage& ring();          // 512 x 512, white with a thin translucent dark rim

// "iBeam" and "pointingHand" (exact, case-sensitive) give those sprites; anything else the arrow.
const QImage& image(std::string_view kind);
// The hot spot as fractions of the sprite's width and height from its top-left corner.
QPointF hotspot(std::string_view kind);

}  // namespace mirvo::CursorSprite
