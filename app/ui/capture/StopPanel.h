#pragma once
// The stop panel of a take: a pulsing red dot, the time since the take began and a Stop button;
// above them, once a track has stopped or switched, a line that says so. GUI thread only.
#include <QDateTime>
#include <QString>
#include <functional>

#include "app/ui/capture/FloatingPanel.h"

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
    static constexpr int kWarningHeight = 22;  // the line a warning adds at the top

    // Counts from `started`; each click of Stop runs `onStop` once.
    StopPanel(const QDateTime& started, std::function<void()> onStop);
    QString shownText() const { return m_text; }
    // Says `title` (the latest warning of the take) on a line above the row, and `text` in the
    // panel's tooltip. The first warning makes the panel taller; its bottom edge stays put.
    void setWarning(const QString& title, const QString& text);
    QString shownWarning() const { return m_warning; }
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
    QString m_warning;
    double m_dotOpacity = 1;
    QRectF m_dot, m_time, m_warningLine;
};

}  // namespace mirvo::app
