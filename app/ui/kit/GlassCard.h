#pragma once
// A container drawn as translucent glass: a rounded rectangle of the card fill with a hairline
// border inside its edge and a soft shadow below. Its content is whatever layout it is given;
// `padding` (none: 0) keeps that content off the edge, on top of the layout's own margins. GUI
// thread only.
#include <QWidget>
#include <optional>

namespace mirvo::app {

class GlassCard final : public QWidget {
    Q_OBJECT

  public:
    explicit GlassCard(qreal corner, std::optional<qreal> padding = std::nullopt,
                       QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    qreal m_corner;
};

}  // namespace mirvo::app
