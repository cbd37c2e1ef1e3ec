#pragma once
// Drawing shared by the tiles and tab items that paint themselves: a one-line title that shrinks
// to fit, and the keyboard focus outline.
#include <QColor>
#include <QFont>
#include <QString>

class QPainter;
class QPainterPath;

namespace mirvo::app::tilePaint {

// `text` in one line centred on `centreX` with its top at `top`; wider than `room`, it shrinks,
// down to `minScale` of its size (and overflows beyond that).
void fittedTitle(QPainter& painter, const QString& text, const QFont& font, const QColor& colour,
                 qreal centreX, qreal top, qreal room, qreal minScale);

// The outline of a control that has the keyboard focus, along `shape`.
void focusOutline(QPainter& painter, const QPainterPath& shape);

}  // namespace mirvo::app::tilePaint
