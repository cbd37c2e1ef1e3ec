#include "app/ui/kit/ShadowUnderlay.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "app/model/system/UserWork.h"

namespace mirvo::app {

namespace {

// Three sigma is where the blur has faded out.
qreal sigma(const ShadowUnderlay::Look& look) {
    return std::max<qreal>(look.blur, 0) / 3;
}

}  // namespace

ShadowUnderlay::ShadowUnderlay(QWidget& target, QWidget& host, Look look)
    : QWidget(&host),
      m_target(&target),
      m_look(std::move(look)),
      m_margin(ShadowPatch::marginFor(sigma(m_look))) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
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

ShadowUnderlay::~ShadowUnderlay() {
    m_results.close();
}

void ShadowUnderlay::askForPatch() {
    if (std::exchange(m_patchAsked, true)) return;
    const double radius = m_look.cornerRadius, blur = sigma(m_look);
    if (!workPool()) {
        m_patch.emplace(radius, blur);
        update();
        return;
    }
    // Part of the picture the user looks at: ahead of background analyses.
    startUserWork([this, radius, blur, results = m_results] {
        results.post([this, patch = std::make_shared<ShadowPatch>(radius, blur)] {
            m_patch.emplace(std::move(*patch));
            update();
        });
    });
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
    if (!m_patch) {
        askForPatch();
        return;
    }
    if (m_drawn.size() != size()) {
        m_drawn = QPixmap(size());
        m_drawn.fill(Qt::transparent);
        QPainter stretch(&m_drawn);
        stretch.setOpacity(m_look.opacity);
        // A rectangle too small for the pieces casts none: a picture that small shows none.
        const int margin = m_margin;
        m_patch->draw(stretch, QRectF(rect()).adjusted(margin, margin, -margin, -margin));
    }
    QPainter painter(this);
    // Piece by piece: a clip region would blend the whole pixmap through it.
    for (const QRect& piece : shown) painter.drawPixmap(piece, m_drawn, piece);
}

}  // namespace mirvo::app
