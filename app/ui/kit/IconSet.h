#pragma once
// The application's symbols: SVG drawings of its own, compiled in, rendered at the screen's pixel
// ratio in one colour. GUI thread only.
#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <array>

namespace mirvo::app {

class IconSet final {
  public:
    enum class Symbol {
        play,
        pause,
        waveform,
        magnifyingglass,
        folder,
        checkmarkCircleFill,
        musicNote,
        xmarkCircleFill,
        musicNoteList,
        playCircle,
        stopCircleFill,
        filmStack,
        trash,
        arrowUturnBackward,
        arrowUturnForward,
        link,
        squareAndArrowUp,
        recordCircle,
        stopFill,
        timer,
        rectangleDashedBadgeRecord,
        cameraViewfinder,
        arrowDownDoc,
        menubarDockRectangle,
        menubarDockRectangleBadgeRecord,
        wandAndStars,
        xmark,
        circleDashed,
        plusCircleFill,
        pencil,
        sidebarTrailing,
        display,
        macwindow,
        rectangleDashed,
        micFill,
        webCameraFill,
        speakerWave2Fill,
        checkmarkSealFill,
        camera,
        cameraMacro,
        cursorarrow,
        arrowUpRight,
        lineDiagonal,
        rectangle,
        circle,
        highlighter,
        pencilTip,
        eyeSlash,
        flashlightOnFill,
        oneCircleFill,
        textformat,
        crop,
        chevronDown,
        handDraw,
        squareDashed,
        photo,
        gearshape,
        keyboard,
        arrowCounterclockwise,
        webCamera,
        paintbrush,
        speakerWave2,
        textBelowPhoto,
        aspectratio,
        cursorarrowSlash,
        square,
    };
    // Every symbol, in declaration order.
    static const std::array<Symbol, 66>& all();

    // The symbol drawn in `color` at `size` device-independent pixels and `ratio` device pixels
    // per pixel; a null pixmap when its drawing cannot be read. Drawn once and then kept (painted
    // views ask again on every paint).
    static QPixmap pixmap(Symbol symbol, QSize size, qreal ratio, const QColor& color);
    // The symbol as an icon in `color` that draws itself sharp at whatever size and pixel ratio a
    // button asks (the disabled look at reduced opacity).
    static QIcon icon(Symbol symbol, const QColor& color);
    // The resource path of the symbol's drawing.
    static QString path(Symbol symbol);
};

}  // namespace mirvo::app
