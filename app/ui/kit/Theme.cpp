#include "app/ui/kit/Theme.h"

#include <QApplication>
#include <QFontDatabase>
#include <QGraphicsDropShadowEffect>
#include <QIcon>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>

namespace mirvo::app::theme {

QFont roundedTitleFont(const QFont& base) {
    // Only the faces this machine has are named: Qt looks a missing one up among fontconfig's
    // fallbacks, a millisecond or more each on the way to the first window.
    static const QStringList rounded = [] {
        const QStringList installed = QFontDatabase::families();
        QStringList found;
        for (const QString& face : {QStringLiteral("Nunito"), QStringLiteral("Quicksand")})
            if (installed.contains(face)) found << face;
        return found;
    }();
    QFont font = pixelFont(base, 40, QFont::Bold);
    font.setFamilies(rounded + QStringList{font.family()});
    return font;
}

QLabel* plainLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return styleLabel(label, font, colour);
}

QLabel* styleLabel(QLabel* label, const QFont& font, const QColor& colour) {
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

void darkMenu(QMenu& menu, const QWidget& window) {
    QPalette dark = window.window()->palette();
    dark.setColor(QPalette::Disabled, QPalette::Light, Qt::transparent);
    menu.setPalette(dark);
}

void dropShadow(QWidget& widget, const QColor& colour, qreal radius, qreal dy) {
    auto* shadow = new QGraphicsDropShadowEffect(&widget);
    shadow->setColor(colour);
    shadow->setBlurRadius(radius);
    shadow->setOffset(0, dy);
    widget.setGraphicsEffect(shadow);
}

QPixmap markImage(int size, qreal ratio) {
    const QIcon icon = QApplication::windowIcon();
    if (!icon.isNull()) return icon.pixmap(QSize(size, size), ratio);
    QPixmap image(QSize(size, size) * ratio);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(0, 0, size, size);
    fill.setColorAt(0, accentA());
    fill.setColorAt(1, accentB());
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(0, 0, size, size), size * 0.22, size * 0.22);
    painter.setBrush(white(0.95));
    painter.drawEllipse(QPointF(size / 2.0, size / 2.0), size * 0.2, size * 0.2);
    return image;
}

void paintSwitch(QPainter& painter, const QRectF& track, bool on, bool focused) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = track.height() / 2;
    if (on) {
        QLinearGradient fill(track.topLeft(), track.bottomRight());
        fill.setColorAt(0, accentA());
        fill.setColorAt(1, accentB());
        painter.setBrush(fill);
    } else {
        painter.setBrush(white(0.16));
    }
    painter.setPen(focused ? QPen(accentB(), 1.5) : Qt::NoPen);
    painter.drawRoundedRect(track, radius, radius);
    const qreal knob = track.height() - 4;
    const qreal x = on ? track.right() - 2 - knob : track.left() + 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
    painter.restore();
}

void thinScrollBar(QScrollBar& bar) {
    bar.setStyleSheet(
        QStringLiteral("QScrollBar:vertical { background: transparent; width: 7px; margin: 2px; }"
                       "QScrollBar::handle:vertical { background: %1; border-radius: 3px;"
                       " min-height: 30px; }"
                       "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"
                       "QScrollBar::add-page, QScrollBar::sub-page { background: none; }")
            .arg(white(0.24).name(QColor::HexArgb)));
}

QPalette darkPalette(QPalette palette) {
    const QColor text = Qt::white;
    const QColor field = QColor(0x1d, 0x1f, 0x2c);
    palette.setColor(QPalette::Window, theme::bgTop());
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, field);
    palette.setColor(QPalette::AlternateBase, field.lighter(112));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, QColor(0x2a, 0x2c, 0x3b));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Highlight, theme::accentA());
    palette.setColor(QPalette::HighlightedText, text);
    palette.setColor(QPalette::ToolTipBase, QColor(0x22, 0x24, 0x32));
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, theme::tertiaryText());
    palette.setColor(QPalette::Link, theme::accentA());
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, theme::quaternaryText());
    // The filled part of a disabled slider and a disabled selection: not the live accent.
    palette.setColor(QPalette::Disabled, QPalette::Highlight, white(0.2));
    return palette;
}

}  // namespace mirvo::app::theme
