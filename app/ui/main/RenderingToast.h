#pragma once
// What the main window shows while a video renders: a dark card at the bottom centre with a
// pulsing wand, "Rendering your video…" over a 220-px gradient bar, the whole percent done
// (truncated: 0.999 is 99%) and a button that cancels the export. Present only in the rendering
// phase. It places itself 20 px above its parent's bottom edge. GUI thread only.
#include <QWidget>

class QLabel;
class QToolButton;
class QVariantAnimation;

namespace mirvo::app {

class AppStatus;
class ExportJobs;

class RenderingToast final : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kBarWidth = 220;
    static constexpr int kLift = 20;

    RenderingToast(AppStatus& status, ExportJobs& jobs, QWidget* parent);

    // The progress as a whole percent, never rounded up: "42%".
    static QString percentText(double progress);

    QString percentShown() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void showPhase();
    void place();

    AppStatus& m_status;
    QWidget* m_bar = nullptr;
    QLabel* m_percent = nullptr;
    QToolButton* m_cancel = nullptr;
    QVariantAnimation* m_pulse = nullptr;
    double m_progress = 0;
};

}  // namespace mirvo::app
