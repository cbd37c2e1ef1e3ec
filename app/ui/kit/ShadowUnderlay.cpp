#include "app/ui/kit/ShadowUnderlay.h"

#include <qdrawutil.h>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <algorithm>
#include <cmath>

#include "platform/ImageFilters.h"

namespace mirvo::app {

QImage ShadowUnderlay::patch(const Look& look, int* border) {
    const int margin = int(std::ceil(std::max<qreal>(look.blur, 0)));
    const int corner = int(std::ceil(std::max<qreal>(look.cornerRadius, 0)));
    // The shape reaches `margin` past its corners towards the middle, so that the blur leaves
    // the middle row and column (the ones stretched) at full strength.
    const int inner = corner + margin;
    const int size = 2 * (margin + inner) + 1;
    QImage shape(size, size, QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    {
        QPainter painter(&shape);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(look.colour);
        painter.drawRoundedRect(QRectF(margin, margin, 2 * inner + 1, 2 * inner + 1),
                                look.cornerRadius, look.cornerRadius);
    }
    // A Gaussian that has faded out `blur` pixels past the rectangle.
    QImage out = margin > 0 ? platform::gaussianBlur(shape, look.blur / 3) : shape;
    if (border) *border = margin + inner;
    return out.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

ShadowUnderlay::ShadowUnderlay(QWidget& target, QWidget& host, Look look)
    : QWidget(&host), m_target(&target), m_look(std::move(look)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    m_margin = int(std::ceil(std::max<qreal>(m_look.blur, 0)));
    m_patch = QPixmap::fromImage(patch(m_look, &m_border));
    for (QWidget* w = &target; w && w != &host; w = w->parentWidget()) {
        w->installEventFilter(this);
        if (w->parentWidget() == &host) m_above = w;
    }
    follow();
}

bool ShadowUnderlay::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            follow();
            break;
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

void ShadowUnderlay::follow() {
    QWidget* host = parentWidget();
    if (!m_target || !host || !m_target->isVisibleTo(host) || m_target->size().isEmpty()) {
        hide();
        return;
    }
    const QRect shape(m_target->mapTo(host, QPoint(0, 0)), m_target->size());
    const int dy = int(std::lround(m_look.dy));
    setGeometry(shape.translated(0, dy).adjusted(-m_margin, -m_margin, m_margin, m_margin));
    if (m_above) stackUnder(m_above);
    show();
}

void ShadowUnderlay::paintEvent(QPaintEvent* event) {
    // What lies under the rectangle, clear of its corners, is covered by the picture: a frame
    // the picture repaints costs no shadow then.
    const int corner = int(std::ceil(std::max<qreal>(m_look.cornerRadius, 0)));
    const QRect hidden = rect()
                             .adjusted(m_margin, m_margin, -m_margin, -m_margin)
                             .translated(0, -int(std::lround(m_look.dy)))
                             .adjusted(corner, corner, -corner, -corner);
    const QRegion shown = event->region() - QRegion(hidden);
    if (shown.isEmpty()) return;
    // Stretched once per size: drawing a stretched nine-patch costs a scaled blend of each piece
    // at every repaint, a plain copy costs less.
    if (m_drawn.size() != size()) {
        m_drawn = QPixmap(size());
        m_drawn.fill(Qt::transparent);
        QPainter stretch(&m_drawn);
        // The nine-patch needs room for its unstretched borders; a smaller rectangle gets its
        // corners squeezed, which a rectangle that small never shows.
        qDrawBorderPixmap(&stretch, rect(), QMargins(m_border, m_border, m_border, m_border),
                          m_patch);
    }
    QPainter painter(this);
    // Piece by piece: a clip region would blend the whole pixmap through it.
    for (const QRect& piece : shown) painter.drawPixmap(piece, m_drawn, piece);
}

}  // namespace mirvo::app
