#pragma once
// A round button without chrome: an 11-pixel cross in a faint white circle, a little brighter
// under the pointer or while pressed. The closing and cancelling control of sheets and toasts.
// GUI thread only.
#include <QColor>
#include <QToolButton>

namespace mirvo::app {

class CrossButton final : public QToolButton {
    Q_OBJECT

  public:
    // `size`: the circle's diameter; `fill` and `litFill`: the circle's white opacity at rest and
    // when lit; `cross`: the colour of the cross.
    CrossButton(int size, qreal fill, qreal litFill, const QColor& cross, QWidget* parent);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    qreal m_fill;
    qreal m_litFill;
    QColor m_cross;
};

}  // namespace mirvo::app
