#pragma once
// A rounded square filled with a diagonal gradient, a white symbol in its middle and a soft shadow
// of its first colour: the badge of a card's header. Exactly `size` × `size` pixels. GUI thread
// only.
#include <QColor>
#include <QList>
#include <QWidget>
#include <optional>

#include "app/ui/kit/IconSet.h"

namespace mirvo::app {

class GradientTile final : public QWidget {
    Q_OBJECT

  public:
    // `colors` are the gradient's stops from the top-left to the bottom-right corner, none for
    // no fill and no shadow; `iconSize` is the symbol's edge, size × 0.48 when absent.
    GradientTile(IconSet::Symbol icon, QList<QColor> colors, qreal size,
                 std::optional<qreal> iconSize = std::nullopt, QWidget* parent = nullptr);

    qreal iconSize() const { return m_iconSize; }
    qreal cornerRadius() const { return m_size * 0.3; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    IconSet::Symbol m_icon;
    QList<QColor> m_colors;
    qreal m_size;
    qreal m_iconSize;
};

}  // namespace mirvo::app
