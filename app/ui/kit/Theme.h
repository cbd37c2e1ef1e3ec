#pragma once
// The application's colours and its mark, shared by every view.
#include <QColor>
#include <QFont>
#include <QPalette>
#include <QPixmap>
#include <utility>

class QLabel;
class QMenu;
class QPainter;
class QRectF;
class QScrollBar;
class QWidget;

namespace mirvo::app::theme {

// The window background: a dark vertical gradient under two soft glows.
inline QColor bgTop() {
    return QColor::fromRgbF(0.055f, 0.06f, 0.1f);
}
inline QColor bgBottom() {
    return QColor::fromRgbF(0.075f, 0.08f, 0.16f);
}
inline QColor glowPurple() {
    return QColor::fromRgbF(0.42f, 0.36f, 1.0f);
}
inline QColor glowTeal() {
    return QColor::fromRgbF(0.2f, 0.75f, 0.95f);
}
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
// The fill of a side column (the inspector) over the window background. A name of its own: the
// floating panels' panelFill below is another surface, dark enough to read over any desktop.
inline QColor sidePanelFill() {
    return white(0.035);
}
// Text over the dark background by importance, below plain white: what a dark desktop theme
// gives its secondary, tertiary and quaternary labels, kept legible at caption sizes.
inline QColor secondaryText() {
    return white(0.62);
}
inline QColor tertiaryText() {
    return white(0.46);
}
inline QColor quaternaryText() {
    return white(0.34);
}
// "Done" marks: the green of a check that something is in place.
inline QColor doneGreen() {
    return QColor::fromRgbF(0.19f, 0.82f, 0.35f);
}
// Something still to be done by the user: a missing grant, a hook not found.
inline QColor attentionOrange() {
    return QColor(255, 159, 10);
}
// The red of a take and of problems, at `opacity`.
inline QColor systemRed(double opacity = 1) {
    QColor red(255, 69, 58);
    red.setAlphaF(float(opacity));
    return red;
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

// `base` at a size in device-independent pixels that may have a fraction (13.5): the nearest
// whole pixel size, since a font's pixel size is whole.
inline QFont pixelFont(QFont base, qreal pixels, QFont::Weight weight) {
    return pixelFont(std::move(base), qRound(pixels), weight);
}
// The captions under titles and beside controls.
inline QFont captionFont(QFont base) {
    return pixelFont(std::move(base), 11, QFont::Normal);
}
inline QFont caption2Font(QFont base) {
    return pixelFont(std::move(base), 10, QFont::Normal);
}

// `base` as the big title of the welcome pages (the empty library, the permissions): 40 pixels,
// bold, in a rounded face where one is installed.
QFont roundedTitleFont(const QFont& base);

// A label of outside or fixed text, shown as it is (never read as rich text), in `font` and
// `colour`.
QLabel* plainLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent);
// Sets `label`'s font and text colour; returns it.
QLabel* styleLabel(QLabel* label, const QFont& font, const QColor& colour);

// Gives `widget` a soft shadow of `colour` drawn outside its bounds, blurred over `radius` and
// moved `dy` down.
void dropShadow(QWidget& widget, const QColor& colour, qreal radius, qreal dy);

// Draws `menu` in `window`'s dark colours. A menu opens as a window of its own, which takes the
// desktop's colours, not the window's, and the style etches disabled text with the light colour,
// which on dark makes it look enabled.
void darkMenu(QMenu& menu, const QWidget& window);

// The thin, quiet vertical scroll bar of the sheets' lists.
void thinScrollBar(QScrollBar& bar);

// `palette` in the application's dark colours, whatever the desktop's: for a window's own
// controls and the standard ones in it (fields, lists, buttons, sheets) alike.
QPalette darkPalette(QPalette palette);

// An on/off switch filling `track`: a capsule, in the accent gradient when on, with a white knob
// at its on or off end; outlined in the accent while focused. The painter's opacity (dimmed for
// a disabled switch) is the caller's.
void paintSwitch(QPainter& painter, const QRectF& track, bool on, bool focused);

// The application's icon, or until it has one its mark: a record dot on the accent gradient.
// `size` in device-independent pixels.
QPixmap markImage(int size, qreal ratio);

}  // namespace mirvo::app::theme
