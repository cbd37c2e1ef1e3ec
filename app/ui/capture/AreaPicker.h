#pragma once
// Lets the user drag out an area on the screen under the pointer: that screen is dimmed, the
// pointer is a crosshair, the dragged rectangle shows clear with a white edge and its size. It
// ends on release (the area, or none when it is 40 pixels or less either way) or on Escape (none).
// One pick at a time. GUI thread only.
#include <QPixmap>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QWidget>
#include <functional>
#include <optional>

namespace mirvo::app {

// The rectangle between the point where the drag began and `to`: dragging either way gives the
// same rectangle, of non-negative size.
QRectF dragRect(QPointF from, QPointF to);
// What a pick reports: `dragged` (in the overlay's coordinates) in pixels from the primary screen's
// top-left corner, given the top-left corners of the overlay's screen and of the primary screen on
// the root window and the overlay's scale; none when not wider and taller than 40.
std::optional<QRectF> pickedArea(const QRectF& dragged, QPoint screenOrigin, QPoint primaryOrigin,
                                 qreal scale = 1);
// The size label: "width × height" in whole units.
QString areaSizeText(const QRectF& dragged);

class AreaPicker final : public QWidget {
    Q_OBJECT

  public:
    using Done = std::function<void(std::optional<QRectF>)>;

    // Shows the overlay; `done` runs once with the area as pickedArea() reports it, or none. A
    // pick still running ends first, with none.
    static void pick(Done done);
    // The overlay of the pick in progress, or null.
    static AreaPicker* current();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    AreaPicker(QScreen& screen, Done done);
    void finish(std::optional<QRectF> dragged);

    static QPointer<AreaPicker> s_current;

    QPointer<QScreen> m_screen;
    Done m_done;
    bool m_translucent = false;
    QPixmap m_desktop;  // the screen as it was, drawn dimmed where nothing shows through
    std::optional<QPointF> m_start;
    QRectF m_dragged;
};

}  // namespace mirvo::app
