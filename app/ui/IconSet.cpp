#include "app/ui/IconSet.h"

#include <QIconEngine>
#include <QPainter>
#include <QSvgRenderer>
#include <cmath>

// The drawings are compiled into this static library: nothing else refers to them, so their
// registration is asked for by name, or the linker leaves it out.
static void registerIconResources() {
    static const bool registered = [] {
        Q_INIT_RESOURCE(icons);
        return true;
    }();
    (void)registered;
}

namespace mirvo::app {

namespace {

constexpr qreal kDisabledOpacity = 0.35;

// Draws the symbol tinted, at the size and pixel ratio it is asked for, so no scaled bitmap ever
// shows.
class SymbolEngine final : public QIconEngine {
  public:
    SymbolEngine(IconSet::Symbol symbol, QColor color) : m_symbol(symbol), m_color(color) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        painter->drawPixmap(rect, scaledPixmap(rect.size(), mode, state, ratio));
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) override {
        QColor color = m_color;
        if (mode == QIcon::Disabled) color.setAlphaF(float(color.alphaF() * kDisabledOpacity));
        return IconSet::pixmap(m_symbol, size, scale, color);
    }
    QIconEngine* clone() const override { return new SymbolEngine(m_symbol, m_color); }
    QString key() const override { return QStringLiteral("mirvo-symbol"); }

  private:
    IconSet::Symbol m_symbol;
    QColor m_color;
};

}  // namespace

QString IconSet::path(Symbol symbol) {
    switch (symbol) {
        case Symbol::play:
            return QStringLiteral(":/icons/play.svg");
        case Symbol::pause:
            return QStringLiteral(":/icons/pause.svg");
    }
    return {};
}

QPixmap IconSet::pixmap(Symbol symbol, QSize size, qreal ratio, const QColor& color) {
    registerIconResources();
    QSvgRenderer renderer(path(symbol));
    if (!renderer.isValid() || size.isEmpty()) return {};
    const QSize device(int(std::ceil(size.width() * ratio)), int(std::ceil(size.height() * ratio)));
    QPixmap image(device);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Keeps the drawing's own proportions, centred in a box of another shape.
    const QSizeF drawn = QSizeF(renderer.defaultSize()).scaled(QSizeF(size), Qt::KeepAspectRatio);
    const QRectF box((size.width() - drawn.width()) / 2, (size.height() - drawn.height()) / 2,
                     drawn.width(), drawn.height());
    renderer.render(&painter, box);
    // The drawings are one shape in one colour: the colour replaces theirs, their coverage stays.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRectF(QPointF(0, 0), QSizeF(size)), color);
    painter.end();
    return image;
}

QIcon IconSet::icon(Symbol symbol, const QColor& color) {
    return QIcon(new SymbolEngine(symbol, color));
}

}  // namespace mirvo::app
