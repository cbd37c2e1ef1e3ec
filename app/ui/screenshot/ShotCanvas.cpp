#include "app/ui/screenshot/ShotCanvas.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "app/screenshot/ShotEditor.h"
#include "app/ui/kit/Theme.h"

namespace mirvo::app {

namespace {

const QColor kCanvasFill = QColor::fromRgbF(0.07f, 0.07f, 0.09f);
constexpr double kHandle = 11;

}  // namespace

ShotCanvas::ShotCanvas(ShotEditor& editor, QWidget* parent) : QWidget(parent), m_editor(editor) {
    setObjectName(QStringLiteral("canvas"));
    setAccessibleName(QStringLiteral("Screenshot"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(false);
    connect(&editor, &ShotEditor::changed, this, qOverload<>(&QWidget::update));
}

CanvasMap ShotCanvas::canvasMap() const {
    return m_editor.canvasMap(QSizeF(size()));
}

void ShotCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), kCanvasFill);
    const CanvasMap map = canvasMap();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(map.fit, m_editor.preview());
    paintOverlay(painter, map);
}

void ShotCanvas::paintOverlay(QPainter& painter, const CanvasMap& map) const {
    painter.setRenderHint(QPainter::Antialiasing);
    const ShotEditorState& state = m_editor.state();
    const QColor accent = theme::accentA();
    if (const Annotation* mark = m_editor.selectedMark()) {
        const QRectF r = mark->rect();
        const QPointF a = map.toCanvas(r.topLeft()), z = map.toCanvas(r.bottomRight());
        const double pad = Annotation::isPoint(mark->kind) ? 28 : 12;
        QRectF frame(0, 0, std::max(z.x() - a.x(), 0.0) + pad, std::max(z.y() - a.y(), 0.0) + pad);
        frame.moveCenter((a + z) / 2);
        QPen dashed(accent, 1);
        dashed.setDashPattern({4, 3});
        painter.setPen(dashed);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(frame.adjusted(0.5, 0.5, -0.5, -0.5));
        if (Annotation::hasEnds(mark->kind)) {
            painter.setPen(QPen(accent, 2));
            painter.setBrush(Qt::white);
            for (const QPointF end : {mark->start, mark->end}) {
                QRectF handle(0, 0, kHandle - 2, kHandle - 2);
                handle.moveCenter(map.toCanvas(end));
                painter.drawEllipse(handle);
            }
        }
    }
    if (state.cropDraft) {
        const QRectF k(map.toCanvas(state.cropDraft->topLeft()),
                       map.toCanvas(state.cropDraft->bottomRight()));
        QPainterPath dim;
        dim.setFillRule(Qt::OddEvenFill);
        dim.addRect(map.fit);
        dim.addRect(k);
        painter.fillPath(dim, QColor::fromRgbF(0, 0, 0, 0.55f));
        painter.setPen(QPen(Qt::white, 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(k.adjusted(0.75, 0.75, -0.75, -0.75));
    }
}

void ShotCanvas::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    m_press = event->position();
    m_pressMap = canvasMap();
    m_editor.dragChanged(*m_press, *m_press, m_pressMap);
}

void ShotCanvas::mouseMoveEvent(QMouseEvent* event) {
    if (m_press) m_editor.dragChanged(*m_press, event->position(), m_pressMap);
}

void ShotCanvas::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_press || event->button() != Qt::LeftButton) return;
    const QPointF press = *m_press;
    m_press.reset();
    m_editor.dragEnded(press, event->position(), m_pressMap);
}

}  // namespace mirvo::app
