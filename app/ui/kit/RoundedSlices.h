#pragma once
// A rounded rectangle of one fixed height, drawn from pieces rendered once per pixel ratio: the
// two rounded ends and a middle tile repeated between them. Drawing hundreds of small antialiased
// rounded outlines on every repaint is slow at a pixel ratio of 2; copying pixmaps is not. A
// dashed border's middle tile is one dash period long, so dashes run on across the middle.
// GUI thread only.
#include <QColor>
#include <QPixmap>
#include <QRectF>
#include <map>
#include <optional>

class QPainter;

namespace mirvo::app {

class RoundedSlices {
  public:
    struct Look {
        double height = 20;
        double corner = 5;
        std::optional<std::pair<QColor, QColor>> fill;  // top to bottom; none: no fill
        std::optional<QColor> border;                   // 1 wide, inside the edge
        bool dashed = false;                            // 3 on, 3 off
    };

    explicit RoundedSlices(Look look);

    // Draws the shape over `rect` (its height is the look's; a width below two corners is
    // raised to that) at the painter's current opacity; `ratio` is the target's pixel ratio.
    void draw(QPainter& painter, const QRectF& rect, qreal ratio);

  private:
    void render(qreal ratio);
    // Draws onto whole device pixels; `target` is in device pixels.
    void drawOnPixels(QPainter& painter, const QRectF& target);
    // The pieces side by side over `width` device pixels, the painter on device pixels.
    void copyPieces(QPainter& painter, int left, int top, int width) const;

    // Shapes up to this many device pixels wide are kept whole, by width.
    static constexpr int kWholeWidths = 128;

    Look m_look;
    qreal m_ratio = 0;
    QPixmap m_left, m_middle, m_right;
    std::map<int, QPixmap> m_wholes;
};

}  // namespace mirvo::app
