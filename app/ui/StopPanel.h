#pragma once
// The stop panel of a take: a pulsing red dot, the time since the take began and a Stop button.
// GUI thread only.
#include <QDateTime>
#include <QString>
#include <functional>

#include "app/ui/FloatingPanel.h"

class QTimer;
class QVariantAnimation;

namespace mirvo::app {

class PillButton;

// Whole seconds (fraction dropped) as minutes and two-digit seconds, "%d:%02d"; before `started`
// it reads 0:00.
QString elapsedText(const QDateTime& started, const QDateTime& now);
// Milliseconds from `now` until just after the next whole second since `started`: a redraw of the
// elapsed time then turns over on the second rather than drifting.
int msToNextSecond(const QDateTime& started, const QDateTime& now);

class StopPanel final : public FloatingPanel {
    Q_OBJECT

  public:
    static constexpr int kWidth = 260;
    static constexpr int kHeight = 56;

    // Counts from `started`; each click of Stop runs `onStop` once.
    StopPanel(const QDateTime& started, std::function<void()> onStop);
    QString shownText() const { return m_text; }
    double dotOpacity() const { return m_dotOpacity; }
    PillButton& stopButton() const { return *m_stop; }

  protected:
    QPainterPath outline() const override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void tick();
    void layOut();

    QDateTime m_started;
    std::function<void()> m_onStop;
    PillButton* m_stop = nullptr;
    QTimer* m_timer = nullptr;
    QVariantAnimation* m_pulse = nullptr;
    QString m_text;
    double m_dotOpacity = 1;
    QRectF m_dot, m_time;
};

}  // namespace mirvo::app
