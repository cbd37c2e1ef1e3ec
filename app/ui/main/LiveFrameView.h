#pragma once
// The live preview's picture: the engine's latest frame fitted inside, centred on black (black
// while there is none). A click toggles playback; horizontal trackpad travel and mouse-wheel
// notches over it step frame by frame; mostly vertical travel scrolls whatever holds the view.
// GUI thread only; the engine must outlive the view's use of it or be deleted as a QObject.
#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

namespace mirvo::app {

class LivePreviewEngine;

class LiveFrameView final : public QWidget {
    Q_OBJECT

  public:
    // Trackpad travel per frame, in pixels.
    static constexpr double kPixelsPerFrame = 6;
    // A pause this long between scroll events ends a gesture: X11 reports no gesture phases.
    static constexpr unsigned long kGestureGapMs = 150;

    explicit LiveFrameView(LivePreviewEngine& engine, QWidget* parent = nullptr);

    // Called with a signed number of frames to step; steps the engine (while it exists).
    std::function<void(int)> onStep;

    // Trackpad travel not yet stepped, in frames.
    double accumulated() const { return m_accumulated; }
    // The corners of the picture are rounded by this radius; 0 keeps them square.
    void setCornerRadius(qreal radius);
    const QImage& frame() const { return m_frame; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    void step(int frames);

    QPointer<LivePreviewEngine> m_engine;
    QImage m_frame;
    qreal m_cornerRadius = 0;
    double m_accumulated = 0;
    std::optional<unsigned long> m_lastScroll;  // timestamp of the last scroll event
    bool m_pressed = false;
};

}  // namespace mirvo::app
