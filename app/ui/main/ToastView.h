#pragma once
// The short confirmation at the bottom of the main window: the model's toast in a black capsule.
// It clears the toast 2.2 s after it first showed, on the model's clock; a new text while it shows
// replaces the words but keeps that time. It places itself centred 18 px above its parent's bottom
// edge. GUI thread only; the model and the clock outlive it.
#include <QWidget>

#include "app/model/system/Clock.h"

namespace mirvo::app {

class AppModel;

class ToastView final : public QWidget {
    Q_OBJECT

  public:
    static constexpr double kLifetime = 2.2;  // seconds
    static constexpr int kLift = 18;

    ToastView(AppModel& model, Clock& clock, QWidget* parent);
    ~ToastView() override;

    QString text() const { return m_text; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void showToast();
    void place();

    AppModel& m_model;
    Clock& m_clock;
    QString m_text;
    Clock::TimerId m_clear = 0;  // 0: none scheduled
};

}  // namespace mirvo::app
