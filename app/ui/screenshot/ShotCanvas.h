#pragma once
// The screenshot editor's canvas: the framed preview fitted into it, the selection and the crop
// being dragged drawn over it, and the mouse drag handed to the editor's gestures. GUI thread.
#include <QWidget>
#include <optional>

#include "app/screenshot/CanvasMap.h"

namespace mirvo::app {

class ShotEditor;

class ShotCanvas final : public QWidget {
    Q_OBJECT

  public:
    explicit ShotCanvas(ShotEditor& editor, QWidget* parent = nullptr);

    // The geometry for the canvas's present size.
    CanvasMap canvasMap() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    void paintOverlay(QPainter& painter, const CanvasMap& map) const;

    ShotEditor& m_editor;
    // The press of the drag under way, and the geometry it started on.
    std::optional<QPointF> m_press;
    CanvasMap m_pressMap;
};

}  // namespace mirvo::app
