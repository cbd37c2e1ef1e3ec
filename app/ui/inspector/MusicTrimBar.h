#pragma once
// The bar under the music chips on which the user picks the part of the track that plays: the
// whole track, the section as a highlighted span with a handle at each end, and the two times
// below. A press or drag anywhere on the bar moves the nearer handle to the pointer, keeping the
// section at least kMinimumSection long; every move is written to the model at once (which marks
// the export stale and registers the undo step). It draws from the model and keeps only which
// handle the drag in progress moves. GUI thread only; the session outlives the bar.
#include <QString>
#include <QWidget>
#include <optional>

namespace mirvo::app {

class EditSession;

class MusicTrimBar final : public QWidget {
    Q_OBJECT

  public:
    static constexpr double kMinimumSection = 4;  // seconds
    // A stored end up to this many seconds means the end of the track.
    static constexpr double kUnsetEnd = 1.0;
    static constexpr double kSpanFloor = 0.01;  // seconds: the bar never spans nothing
    static constexpr double kLeastSectionWidth = 10;
    static constexpr double kHandleWidth = 6;
    static constexpr int kLabelGap = 3;

    enum class DragMode { start, end };

    MusicTrimBar(EditSession& session, int barHeight, QWidget* parent = nullptr);

    // "m:ss" of whole minutes and the remaining whole seconds, truncated toward zero; no hour
    // field (3,600 s reads 60:00). A time that is not finite reads "0:00".
    static QString stamp(double seconds);
    // The end of the section that plays: the stored end when it is set, at most the track's
    // length; else the track's length.
    static double effectiveEnd(double musicEnd, double duration);

    int barHeight() const { return m_barHeight; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    QFont labelFont() const;
    double spanLength() const;
    double startX() const;
    double endX() const;
    // Moves the dragged bound to the time under `x`.
    void dragTo(double x);

    EditSession& m_session;
    int m_barHeight;
    std::optional<DragMode> m_mode;
};

}  // namespace mirvo::app
