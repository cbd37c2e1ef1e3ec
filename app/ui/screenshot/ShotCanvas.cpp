#include "app/ui/screenshot/ShotCanvas.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "app/screenshot/ShotEditor.h"
#include "app/ui/kit/Theme.h"

namespace mirvo::app {

namespace {

const QColor kCanvasFill = QColor::fromRgbF(0.07f, 0.07f, 0.09f);
constexpr double kHandle = 11;
constexpr double kZoomStep = 1.25;  // a key press or a wheel's notch
constexpr int kScrollLine = 20;     // points

}  // namespace

ShotCanvas::ShotCanvas(ShotEditor& editor, QWidget* parent) : QWidget(parent), m_editor(editor) {
    setObjectName(QStringLiteral("canvas"));
    setAccessibleName(QStringLiteral("Screenshot"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(false);
    m_across = new QScrollBar(Qt::Horizontal, this);
    m_down = new QScrollBar(Qt::Vertical, this);
    for (QScrollBar* bar : {m_across, m_down}) {
        bar->hide();
        connect(bar, &QScrollBar::valueChanged, this, [this] {
            if (m_placing) return;
            setView({m_view.scale, QPointF(m_across->value(), m_down->value())});
        });
    }
    // A crop or a look changes the preview's size, and with it how far it scrolls.
    connect(&editor, &ShotEditor::changed, this, [this] { setView(m_view); });
    // The look's frame, made on the work pool, has come.
    connect(&editor, &ShotEditor::previewChanged, this, qOverload<>(&QWidget::update));
}

CanvasMap ShotCanvas::canvasMap() const {
    return m_editor.canvasMap(QSizeF(size()), m_view);
}

void ShotCanvas::zoomIn() {
    zoomBy(kZoomStep, QRectF(rect()).center());
}

void ShotCanvas::zoomOut() {
    zoomBy(1 / kZoomStep, QRectF(rect()).center());
}

void ShotCanvas::zoomToFit() {
    setView({});
}

void ShotCanvas::zoomBy(double times, QPointF about) {
    const QSizeF framed = canvasMap().beautifiedSize();
    setView(CanvasMap::zoomed(QSizeF(size()), framed, m_view, times, about));
}

void ShotCanvas::setView(const CanvasView& view) {
    m_view = view;
    const CanvasMap map = canvasMap();
    const QSizeF range =
        CanvasMap::scrollRange(QSizeF(size()), map.beautifiedSize(), map.shownScale());
    m_view.scroll = QPointF(std::clamp(m_view.scroll.x(), 0.0, range.width()),
                            std::clamp(m_view.scroll.y(), 0.0, range.height()));
    placeScrollBars(range);
    update();
}

void ShotCanvas::placeScrollBars(const QSizeF& range) {
    m_placing = true;
    const int thick = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const bool across = range.width() > 0, down = range.height() > 0;
    m_across->setVisible(across);
    m_down->setVisible(down);
    m_across->setGeometry(0, height() - thick, width() - (down ? thick : 0), thick);
    m_down->setGeometry(width() - thick, 0, thick, height() - (across ? thick : 0));
    m_across->setRange(0, int(std::ceil(range.width())));
    m_down->setRange(0, int(std::ceil(range.height())));
    m_across->setPageStep(width());
    m_down->setPageStep(height());
    m_across->setSingleStep(kScrollLine);
    m_down->setSingleStep(kScrollLine);
    m_across->setValue(int(std::lround(m_view.scroll.x())));
    m_down->setValue(int(std::lround(m_view.scroll.y())));
    m_placing = false;
}

void ShotCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), kCanvasFill);
    const CanvasMap map = canvasMap();
    const QRectF shown = map.fit.intersected(QRectF(rect()));
    if (!shown.isEmpty()) {
        // Only what is in view is rendered, at the size it is shown, in device pixels.
        const double dpr = devicePixelRatioF();
        const QRectF placed(map.fit.topLeft() * dpr, map.fit.size() * dpr);
        const QRect part = QRectF(shown.topLeft() * dpr, shown.size() * dpr).toAlignedRect();
        painter.drawImage(QRectF(QPointF(part.topLeft()) / dpr, QSizeF(part.size()) / dpr),
                          m_editor.previewPart(placed, part));
    }
    paintOverlay(painter, map);
}

void ShotCanvas::resizeEvent(QResizeEvent*) {
    setView(m_view);
}

void ShotCanvas::wheelEvent(QWheelEvent* event) {
    event->accept();
    const QPointF notches = QPointF(event->angleDelta()) / 120;
    if (event->modifiers() & Qt::ControlModifier) {
        if (notches.y() != 0) zoomBy(std::pow(kZoomStep, notches.y()), event->position());
        return;
    }
    QPointF by = event->pixelDelta().isNull()
                     ? notches * QApplication::wheelScrollLines() * kScrollLine
                     : QPointF(event->pixelDelta());
    // A mouse has one wheel: with Shift it goes across.
    if (event->modifiers() & Qt::ShiftModifier && by.x() == 0) by = QPointF(by.y(), 0);
    setView({m_view.scale, m_view.scroll - by});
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
