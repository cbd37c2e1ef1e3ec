#pragma once
// The application's colours and its mark, shared by every view.
#include <QColor>
#include <QFont>
#include <QPixmap>

namespace mirvo::app::theme {

inline QColor accentA() {
    return QColor::fromRgbF(0.49f, 0.42f, 1.0f);
}
inline QColor accentB() {
    return QColor::fromRgbF(0.29f, 0.66f, 1.0f);
}
inline QColor white(double opacity) {
    return QColor::fromRgbF(1, 1, 1, float(opacity));
}
inline QColor cardFill() {
    return white(0.05);
}
inline QColor cardStroke() {
    return white(0.09);
}
// Text beside the main text on the dark surfaces: hints, then the quietest labels.
inline QColor secondaryText() {
    return white(0.6);
}
inline QColor tertiaryText() {
    return white(0.4);
}
// "Done" marks: the green of a check that something is in place.
inline QColor doneGreen() {
    return QColor::fromRgbF(0.19f, 0.82f, 0.35f);
}
// The fill of the floating panels: black at 0.82 where the desktop shows through, and its look
// over a dark desktop where nothing can show through.
inline QColor panelFill(bool translucent) {
    return translucent ? QColor::fromRgbF(0, 0, 0, 0.82f) : QColor(0x17, 0x17, 0x1a);
}

// `base` at a size in pixels: the panels have fixed sizes in pixels that their text must fit.
inline QFont pixelFont(QFont base, int pixels, QFont::Weight weight) {
    base.setPixelSize(pixels);
    base.setWeight(weight);
    return base;
}

// The application's icon, or until it has one its mark: a record dot on the accent gradient.
// `size` in device-independent pixels.
QPixmap markImage(int size, qreal ratio);

}  // namespace mirvo::app::theme
