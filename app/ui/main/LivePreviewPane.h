#pragma once
// The live preview of the selected recording: the picture at the edit's shape with the engine's
// preparing or failed state over it and the position hint of a frame step, and below it the
// transport (play or pause, the playhead's time, a position slider, the length). Binds Space
// (play or pause), Left and Right (a frame back or on) and Shift with them (five seconds) in its
// window. It only shows the engine's values and calls its operations. GUI thread only; the
// engine outlives the pane.
#include <QString>
#include <QWidget>

class QLabel;
class QProgressBar;
class QSlider;
class QToolButton;
class QPropertyAnimation;
class QGraphicsOpacityEffect;

namespace mirvo::app {

class LivePreviewEngine;
class LiveFrameView;

class LivePreviewPane final : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kSpacing = 8;
    static constexpr int kTransportSpacing = 12;
    static constexpr qreal kCornerRadius = 12;
    static constexpr int kProgressWidth = 180;
    static constexpr int kHintLift = 12;
    static constexpr int kFadeMs = 150;
    // The slider counts in these steps per second.
    static constexpr int kSliderScale = 1000;

    // `aspect`: the picture's width over its height.
    LivePreviewPane(LivePreviewEngine& engine, double aspect, QWidget* parent = nullptr);

    void setAspect(double aspect);
    double aspect() const { return m_aspect; }

    QSize sizeHint() const override;
    // The picture: the rounded rectangle the pane's shadow falls from.
    QWidget* picture() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void place();
    void showState();
    void showTime();
    void showDuration();
    void showPlaying();
    void showHint();

    LivePreviewEngine& m_engine;
    double m_aspect;
    QWidget* m_area = nullptr;   // the picture's place: the space above the transport row
    QWidget* m_stage = nullptr;  // the picture at its shape, with what shows over it
    LiveFrameView* m_frame = nullptr;
    QWidget* m_preparing = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_failed = nullptr;
    QLabel* m_hint = nullptr;
    QGraphicsOpacityEffect* m_hintOpacity = nullptr;
    QPropertyAnimation* m_hintFade = nullptr;
    QToolButton* m_play = nullptr;
    QLabel* m_time = nullptr;
    QSlider* m_slider = nullptr;
    QLabel* m_total = nullptr;
};

}  // namespace mirvo::app
