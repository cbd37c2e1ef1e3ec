#pragma once
// The screenshot editor's canvas: the framed preview laid into it (fitted, or zoomed and
// scrolled), the selection and the crop being dragged drawn over it, and the mouse drag handed to
// the editor's gestures. Only the part of the preview in view is drawn. GUI thread.
#include <QSizeF>
#include <QWidget>
#include <optional>

#include "app/screenshot/CanvasMap.h"

class QScrollBar;

namespace mirvo::app {

class ShotEditor;

class ShotCanvas final : public QWidget {
    Q_OBJECT

  public:
    explicit ShotCanvas(ShotEditor& editor, QWidget* parent = nullptr);

    // The geometry for the canvas's present size, zoom and scroll.
    CanvasMap canvasMap() const;
    const CanvasView& view() const { return m_view; }

    // The zoom: a step in or out about the middle of the canvas, and back to fitted.
    void zoomIn();
    void zoomOut();
    void zoomToFit();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    void paintOverlay(QPainter& painter, const CanvasMap& map) const;
    void zoomBy(double times, QPointF about);
    // The view kept within what the preview's size allows, and the scroll bars following it.
    void setView(const CanvasView& view);
    // The scroll bars for a view that scrolls as far as `range`.
    void placeScrollBars(const QSizeF& range);

    ShotEditor& m_editor;
    CanvasView m_view;
    QScrollBar* m_across = nullptr;
    QScrollBar* m_down = nullptr;
    bool m_placing = false;  // the scroll bars are being set from the view
    // The press of the drag under way, and the geometry it started on.
    std::optional<QPointF> m_press;
    CanvasMap m_pressMap;
};

}  // namespace mirvo::app
