#pragma once
// The countdown before a take: a ring that empties as the seconds run out, the seconds left in
// large figures, "Recording in" and a Cancel button. It shows what it is told; the model counts.
// GUI thread only.
#include <functional>

#include "app/ui/capture/FloatingPanel.h"

class QVariantAnimation;

namespace mirvo::app {

class PillButton;

// How much of the ring is drawn: remaining of total (at least 1), within 0 and 1.
double countdownFraction(int remaining, int total);

class CountdownPanel final : public FloatingPanel {
    Q_OBJECT

  public:
    static constexpr int kWidth = 220;
    static constexpr int kHeight = 250;

    explicit CountdownPanel(std::function<void()> onCancel);
    // The ring follows in a second; the number changes at once.
    void setRemaining(int remaining, int total);
    int remaining() const { return m_remaining; }
    double shownFraction() const { return m_fraction; }
    PillButton& cancelButton() const { return *m_cancel; }

  protected:
    QPainterPath outline() const override;
    void paintEvent(QPaintEvent* event) override;

  private:
    QRectF ringRect() const;
    QRectF captionRect() const;

    std::function<void()> m_onCancel;
    PillButton* m_cancel = nullptr;
    QVariantAnimation* m_ring = nullptr;
    int m_remaining = 0;
    double m_fraction = 0;  // of the ring drawn now, while it moves towards the target
};

}  // namespace mirvo::app
