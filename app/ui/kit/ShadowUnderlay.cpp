#include "app/ui/kit/ShadowUnderlay.h"

#include <qdrawutil.h>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <algorithm>
#include <cmath>
#include <vector>

namespace mirvo::app {

namespace {

// One pass of a box blur of half-width `half` along rows (step 1) or columns (step = width) of
// `alpha`, `count` lines of `length` values each.
void boxPass(std::vector<float>& alpha, int length, int count, int along, int across, int half) {
    std::vector<float> line(length);
    const float scale = 1.0f / float(2 * half + 1);
    for (int l = 0; l < count; ++l) {
        float* base = alpha.data() + std::ptrdiff_t(l) * across;
        for (int i = 0; i < length; ++i) line[i] = base[std::ptrdiff_t(i) * along];
        float sum = 0;
        for (int i = -half; i <= half; ++i) sum += (i >= 0 && i < length) ? line[i] : 0;
        for (int i = 0; i < length; ++i) {
            base[std::ptrdiff_t(i) * along] = sum * scale;
            const int out = i - half, in = i + half + 1;
            if (out >= 0) sum -= line[out];
            if (in < length) sum += line[in];
        }
    }
}

}  // namespace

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
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(QRectF(margin, margin, 2 * inner + 1, 2 * inner + 1),
                                look.cornerRadius, look.cornerRadius);
    }
    std::vector<float> alpha(std::size_t(size) * size);
    for (int y = 0; y < size; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(shape.constScanLine(y));
        for (int x = 0; x < size; ++x) alpha[std::size_t(y) * size + x] = qAlpha(row[x]) / 255.0f;
    }
    // Three box passes each way come close to a Gaussian that fades out over `blur` pixels.
    const int half = std::max(1, int(std::lround(look.blur / 3)));
    if (margin > 0)
        for (int pass = 0; pass < 3; ++pass) {
            boxPass(alpha, size, size, 1, size, half);  // rows
            boxPass(alpha, size, size, size, 1, half);  // columns
        }
    QImage out(size, size, QImage::Format_ARGB32_Premultiplied);
    const QColor c = look.colour;
    for (int y = 0; y < size; ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < size; ++x) {
            const float a = std::clamp(alpha[std::size_t(y) * size + x], 0.0f, 1.0f) * c.alphaF();
            row[x] = qRgba(int(std::lround(c.red() * a)), int(std::lround(c.green() * a)),
                           int(std::lround(c.blue() * a)), int(std::lround(255 * a)));
        }
    }
    if (border) *border = margin + inner;
    return out;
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
