#pragma once
// The panels' button: its text in black, semibold, on a white capsule. Takes no keyboard focus:
// the panels it sits on never take it either. GUI thread only.
#include <QAbstractButton>

namespace mirvo::app {

class PillButton final : public QAbstractButton {
    Q_OBJECT

  public:
    explicit PillButton(const QString& text, QWidget* parent = nullptr);
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace mirvo::app
