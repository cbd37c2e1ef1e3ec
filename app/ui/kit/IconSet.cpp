#include "app/ui/kit/IconSet.h"

#include <QIconEngine>
#include <QPainter>
#include <QPixmapCache>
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

// The symbol on `device` pixels, for a screen of `ratio` device pixels per pixel.
QPixmap drawSymbol(IconSet::Symbol symbol, QSize device, qreal ratio, const QColor& color) {
    registerIconResources();
    QSvgRenderer renderer(IconSet::path(symbol));
    if (!renderer.isValid() || device.isEmpty() || !(ratio > 0)) return {};
    QPixmap image(device);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    const QSizeF size = QSizeF(device) / ratio;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Keeps the drawing's own proportions, centred in a box of another shape.
    const QSizeF drawn = QSizeF(renderer.defaultSize()).scaled(size, Qt::KeepAspectRatio);
    renderer.render(&painter, QRectF(QPointF((size.width() - drawn.width()) / 2,
                                             (size.height() - drawn.height()) / 2),
                                     drawn));
    // The drawings are one shape in one colour: the colour replaces theirs, their coverage stays.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRectF(QPointF(0, 0), size), color);
    painter.end();
    return image;
}

// drawSymbol's picture, drawn once per symbol, size, ratio and colour: painted views and icons ask
// for it again on every paint, and reading and rendering a drawing each time is not cheap.
QPixmap keptSymbol(IconSet::Symbol symbol, QSize device, qreal ratio, const QColor& color) {
    const QString key = QStringLiteral("mirvo-symbol/%1/%2x%3/%4/%5")
                            .arg(int(symbol))
                            .arg(device.width())
                            .arg(device.height())
                            .arg(ratio)
                            .arg(color.rgba(), 0, 16);
    QPixmap drawn;
    if (QPixmapCache::find(key, &drawn)) return drawn;
    drawn = drawSymbol(symbol, device, ratio, color);
    if (!drawn.isNull()) QPixmapCache::insert(key, drawn);
    return drawn;
}

// Draws the symbol tinted, at the size and pixel ratio it is asked for, so no scaled bitmap ever
// shows.
class SymbolEngine final : public QIconEngine {
  public:
    SymbolEngine(IconSet::Symbol symbol, QColor color) : m_symbol(symbol), m_color(color) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        painter->drawPixmap(rect, IconSet::pixmap(m_symbol, rect.size(), ratio, colorFor(mode)));
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
        return keptSymbol(m_symbol, size, 1.0, colorFor(mode));
    }
    // `size` counts device pixels: the icon sets the pixel ratio of what it hands on itself.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) override {
        return keptSymbol(m_symbol, size, scale, colorFor(mode));
    }
    QIconEngine* clone() const override { return new SymbolEngine(m_symbol, m_color); }
    QString key() const override { return QStringLiteral("mirvo-symbol"); }

  private:
    QColor colorFor(QIcon::Mode mode) const {
        QColor color = m_color;
        if (mode == QIcon::Disabled) color.setAlphaF(float(color.alphaF() * kDisabledOpacity));
        return color;
    }

    IconSet::Symbol m_symbol;
    QColor m_color;
};

}  // namespace

// The file of each symbol is named after its enumerator.
QString IconSet::path(Symbol symbol) {
    switch (symbol) {
        case Symbol::play:
            return QStringLiteral(":/icons/play.svg");
        case Symbol::pause:
            return QStringLiteral(":/icons/pause.svg");
        case Symbol::waveform:
            return QStringLiteral(":/icons/waveform.svg");
        case Symbol::magnifyingglass:
            return QStringLiteral(":/icons/magnifyingglass.svg");
        case Symbol::folder:
            return QStringLiteral(":/icons/folder.svg");
        case Symbol::checkmarkCircleFill:
            return QStringLiteral(":/icons/checkmarkCircleFill.svg");
        case Symbol::musicNote:
            return QStringLiteral(":/icons/musicNote.svg");
        case Symbol::xmarkCircleFill:
            return QStringLiteral(":/icons/xmarkCircleFill.svg");
        case Symbol::musicNoteList:
            return QStringLiteral(":/icons/musicNoteList.svg");
        case Symbol::playCircle:
            return QStringLiteral(":/icons/playCircle.svg");
        case Symbol::stopCircleFill:
            return QStringLiteral(":/icons/stopCircleFill.svg");
        case Symbol::filmStack:
            return QStringLiteral(":/icons/filmStack.svg");
        case Symbol::trash:
            return QStringLiteral(":/icons/trash.svg");
        case Symbol::arrowUturnBackward:
            return QStringLiteral(":/icons/arrowUturnBackward.svg");
        case Symbol::arrowUturnForward:
            return QStringLiteral(":/icons/arrowUturnForward.svg");
        case Symbol::link:
            return QStringLiteral(":/icons/link.svg");
        case Symbol::squareAndArrowUp:
            return QStringLiteral(":/icons/squareAndArrowUp.svg");
        case Symbol::recordCircle:
            return QStringLiteral(":/icons/recordCircle.svg");
        case Symbol::stopFill:
            return QStringLiteral(":/icons/stopFill.svg");
        case Symbol::timer:
            return QStringLiteral(":/icons/timer.svg");
        case Symbol::rectangleDashedBadgeRecord:
            return QStringLiteral(":/icons/rectangleDashedBadgeRecord.svg");
        case Symbol::cameraViewfinder:
            return QStringLiteral(":/icons/cameraViewfinder.svg");
        case Symbol::arrowDownDoc:
            return QStringLiteral(":/icons/arrowDownDoc.svg");
        case Symbol::menubarDockRectangle:
            return QStringLiteral(":/icons/menubarDockRectangle.svg");
        case Symbol::menubarDockRectangleBadgeRecord:
            return QStringLiteral(":/icons/menubarDockRectangleBadgeRecord.svg");
        case Symbol::wandAndStars:
            return QStringLiteral(":/icons/wandAndStars.svg");
        case Symbol::xmark:
            return QStringLiteral(":/icons/xmark.svg");
        case Symbol::circleDashed:
            return QStringLiteral(":/icons/circleDashed.svg");
        case Symbol::plusCircleFill:
            return QStringLiteral(":/icons/plusCircleFill.svg");
        case Symbol::pencil:
            return QStringLiteral(":/icons/pencil.svg");
        case Symbol::sidebarTrailing:
            return QStringLiteral(":/icons/sidebarTrailing.svg");
        case Symbol::display:
            return QStringLiteral(":/icons/display.svg");
        case Symbol::macwindow:
            return QStringLiteral(":/icons/macwindow.svg");
        case Symbol::rectangleDashed:
            return QStringLiteral(":/icons/rectangleDashed.svg");
        case Symbol::micFill:
            return QStringLiteral(":/icons/micFill.svg");
        case Symbol::webCameraFill:
            return QStringLiteral(":/icons/webCameraFill.svg");
        case Symbol::speakerWave2Fill:
            return QStringLiteral(":/icons/speakerWave2Fill.svg");
        case Symbol::checkmarkSealFill:
            return QStringLiteral(":/icons/checkmarkSealFill.svg");
        case Symbol::camera:
            return QStringLiteral(":/icons/camera.svg");
        case Symbol::cameraMacro:
            return QStringLiteral(":/icons/cameraMacro.svg");
        case Symbol::cursorarrow:
            return QStringLiteral(":/icons/cursorarrow.svg");
        case Symbol::arrowUpRight:
            return QStringLiteral(":/icons/arrowUpRight.svg");
        case Symbol::lineDiagonal:
            return QStringLiteral(":/icons/lineDiagonal.svg");
        case Symbol::rectangle:
            return QStringLiteral(":/icons/rectangle.svg");
        case Symbol::circle:
            return QStringLiteral(":/icons/circle.svg");
        case Symbol::highlighter:
            return QStringLiteral(":/icons/highlighter.svg");
        case Symbol::pencilTip:
            return QStringLiteral(":/icons/pencilTip.svg");
        case Symbol::eyeSlash:
            return QStringLiteral(":/icons/eyeSlash.svg");
        case Symbol::flashlightOnFill:
            return QStringLiteral(":/icons/flashlightOnFill.svg");
        case Symbol::oneCircleFill:
            return QStringLiteral(":/icons/oneCircleFill.svg");
        case Symbol::textformat:
            return QStringLiteral(":/icons/textformat.svg");
        case Symbol::crop:
            return QStringLiteral(":/icons/crop.svg");
        case Symbol::chevronDown:
            return QStringLiteral(":/icons/chevronDown.svg");
        case Symbol::handDraw:
            return QStringLiteral(":/icons/handDraw.svg");
        case Symbol::squareDashed:
            return QStringLiteral(":/icons/squareDashed.svg");
        case Symbol::photo:
            return QStringLiteral(":/icons/photo.svg");
        case Symbol::gearshape:
            return QStringLiteral(":/icons/gearshape.svg");
        case Symbol::keyboard:
            return QStringLiteral(":/icons/keyboard.svg");
        case Symbol::arrowCounterclockwise:
            return QStringLiteral(":/icons/arrowCounterclockwise.svg");
        case Symbol::webCamera:
            return QStringLiteral(":/icons/webCamera.svg");
        case Symbol::paintbrush:
            return QStringLiteral(":/icons/paintbrush.svg");
        case Symbol::speakerWave2:
            return QStringLiteral(":/icons/speakerWave2.svg");
        case Symbol::textBelowPhoto:
            return QStringLiteral(":/icons/textBelowPhoto.svg");
        case Symbol::aspectratio:
            return QStringLiteral(":/icons/aspectratio.svg");
        case Symbol::cursorarrowSlash:
            return QStringLiteral(":/icons/cursorarrowSlash.svg");
        case Symbol::square:
            return QStringLiteral(":/icons/square.svg");
    }
    return {};
}

const std::array<IconSet::Symbol, 66>& IconSet::all() {
    static constexpr std::array<Symbol, 66> symbols{Symbol::play,
                                                    Symbol::pause,
                                                    Symbol::waveform,
                                                    Symbol::magnifyingglass,
                                                    Symbol::folder,
                                                    Symbol::checkmarkCircleFill,
                                                    Symbol::musicNote,
                                                    Symbol::xmarkCircleFill,
                                                    Symbol::musicNoteList,
                                                    Symbol::playCircle,
                                                    Symbol::stopCircleFill,
                                                    Symbol::filmStack,
                                                    Symbol::trash,
                                                    Symbol::arrowUturnBackward,
                                                    Symbol::arrowUturnForward,
                                                    Symbol::link,
                                                    Symbol::squareAndArrowUp,
                                                    Symbol::recordCircle,
                                                    Symbol::stopFill,
                                                    Symbol::timer,
                                                    Symbol::rectangleDashedBadgeRecord,
                                                    Symbol::cameraViewfinder,
                                                    Symbol::arrowDownDoc,
                                                    Symbol::menubarDockRectangle,
                                                    Symbol::menubarDockRectangleBadgeRecord,
                                                    Symbol::wandAndStars,
                                                    Symbol::xmark,
                                                    Symbol::circleDashed,
                                                    Symbol::plusCircleFill,
                                                    Symbol::pencil,
                                                    Symbol::sidebarTrailing,
                                                    Symbol::display,
                                                    Symbol::macwindow,
                                                    Symbol::rectangleDashed,
                                                    Symbol::micFill,
                                                    Symbol::webCameraFill,
                                                    Symbol::speakerWave2Fill,
                                                    Symbol::checkmarkSealFill,
                                                    Symbol::camera,
                                                    Symbol::cameraMacro,
                                                    Symbol::cursorarrow,
                                                    Symbol::arrowUpRight,
                                                    Symbol::lineDiagonal,
                                                    Symbol::rectangle,
                                                    Symbol::circle,
                                                    Symbol::highlighter,
                                                    Symbol::pencilTip,
                                                    Symbol::eyeSlash,
                                                    Symbol::flashlightOnFill,
                                                    Symbol::oneCircleFill,
                                                    Symbol::textformat,
                                                    Symbol::crop,
                                                    Symbol::chevronDown,
                                                    Symbol::handDraw,
                                                    Symbol::squareDashed,
                                                    Symbol::photo,
                                                    Symbol::gearshape,
                                                    Symbol::keyboard,
                                                    Symbol::arrowCounterclockwise,
                                                    Symbol::webCamera,
                                                    Symbol::paintbrush,
                                                    Symbol::speakerWave2,
                                                    Symbol::textBelowPhoto,
                                                    Symbol::aspectratio,
                                                    Symbol::cursorarrowSlash,
                                                    Symbol::square};
    return symbols;
}

QPixmap IconSet::pixmap(Symbol symbol, QSize size, qreal ratio, const QColor& color) {
    return keptSymbol(
        symbol, QSize(int(std::ceil(size.width() * ratio)), int(std::ceil(size.height() * ratio))),
        ratio, color);
}

QIcon IconSet::icon(Symbol symbol, const QColor& color) {
    return QIcon(new SymbolEngine(symbol, color));
}

}  // namespace mirvo::app
