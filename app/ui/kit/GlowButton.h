#pragma once
// The application's button: a capsule, prominent (white text on the accent gradient, with a glow)
// or plain (softer text on faint white). An optional symbol stands before the text; while busy, a
// turning indicator stands in place of the label and the button keeps its size. Pressed, it dims
// to 0.8 and shrinks to 98 % about its centre, easing over 0.12 s. A disabled button is drawn
// faded. GUI thread only.
#include <QAbstractButton>
#include <optional>

#include "app/ui/kit/IconSet.h"

class QTimer;
class QVariantAnimation;

namespace mirvo::app {

class GlowButton final : public QAbstractButton {
    Q_OBJECT

  public:
    GlowButton(const QString& text, bool prominent, QWidget* parent = nullptr);

    void setSymbol(std::optional<IconSet::Symbol> symbol);
    bool isBusy() const { return m_busy; }
    void setBusy(bool busy);
    bool isProminent() const { return m_prominent; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    QSizeF padding() const;
    qreal symbolSide() const;
    void pressChanged();
    void runSpinner();

    bool m_prominent;
    std::optional<IconSet::Symbol> m_symbol;
    bool m_busy = false;
    qreal m_pressed = 0;  // 0 released … 1 pressed
    QVariantAnimation* m_press;
    QTimer* m_spinner;
    int m_spinAngle = 0;
};

}  // namespace mirvo::app
