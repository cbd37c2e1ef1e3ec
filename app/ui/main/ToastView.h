#pragma once
// The short confirmation at the bottom of the main window: the model's toast in a black capsule.
// It clears the toast 2.2 s after it first showed, on the model's clock; a new text while it shows
// replaces the words but keeps that time. A toast about a file just written names the file and
// offers Show in Folder, and stays 6 s, long enough to be clicked. It places itself centred 18 px
// above its parent's bottom edge. GUI thread only; the model's parts and the clock outlive it.
#include <QWidget>

#include "app/model/system/Clock.h"

namespace mirvo::app {

class AppStatus;
class ExportJobs;
class GlowButton;

class ToastView final : public QWidget {
    Q_OBJECT

  public:
    static constexpr double kLifetime = 2.2;      // seconds
    static constexpr double kFileLifetime = 6.0;  // seconds, for a toast that names a file
    static constexpr int kLift = 18;

    ToastView(AppStatus& status, ExportJobs& jobs, Clock& clock, QWidget* parent);
    ~ToastView() override;

    // The words shown: the toast, and the name of its file when it has one.
    QString text() const { return m_text; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void showToast();
    void place();

    AppStatus& m_status;
    Clock& m_clock;
    GlowButton* m_showInFolder;
    QString m_text;
    Clock::TimerId m_clear = 0;  // 0: none scheduled
};

}  // namespace mirvo::app
