#pragma once
// The common window background: a dark vertical gradient with a purple glow above the top edge
// and a teal one below the bottom right. A window or sheet lays it under its content, either as
// this widget (holding the content's layout) or by painting it in its own paint event. GUI
// thread only.
#include <QWidget>

namespace mirvo::app {

class AppBackground final : public QWidget {
    Q_OBJECT

  public:
    explicit AppBackground(QWidget* parent = nullptr);

    // Lays a background `width` wide under all of `sheet`, which takes the height its content
    // needs (growing and shrinking with it); the content goes into the returned background.
    static AppBackground* underSheet(QWidget& sheet, int width);

    // Fills `area` of `painter`'s device with the background.
    static void paint(QPainter& painter, const QRectF& area);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace mirvo::app
