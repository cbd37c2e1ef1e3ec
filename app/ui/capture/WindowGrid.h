#pragma once
// The window picker's cards in one painted scroll area: a grid of adaptive columns (at least 180
// wide, 14 apart) with a card per window: its thumbnail fitted in a 110-pixel frame (the window
// symbol on a faint plate while there is none), the application's name and the title ("—" when
// there is none). A click on a card reports its window. GUI thread only.
#include <QAbstractScrollArea>
#include <QRect>
#include <cstdint>
#include <vector>

#include "app/model/recording/PickableWindow.h"

namespace mirvo::app {

// Where the cards go in a grid `width` wide, without scrolling: pure geometry.
struct WindowGridGeometry {
    static constexpr int kMinColumn = 180, kSpacing = 14, kPadding = 4;
    int width = 0;
    int cardHeight = 0;

    int columns() const;
    QRect card(int index) const;
    // The height that holds `count` cards.
    int contentHeight(int count) const;
    // The card at `point` (content coordinates) among `count`; -1 for none.
    int cardAt(QPoint point, int count) const;
};

class WindowGrid final : public QAbstractScrollArea {
    Q_OBJECT

  public:
    explicit WindowGrid(QWidget* parent = nullptr);

    void setWindows(std::vector<PickableWindow> windows);
    const std::vector<PickableWindow>& windows() const { return m_windows; }
    WindowGridGeometry geometry() const;
    // The second line of card `index`: its title, or "—".
    QString shownTitle(int index) const;

  signals:
    void picked(std::uint32_t id);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    int cardAt(QPoint viewportPoint) const;
    void paintCard(QPainter& painter, const QRect& card, const PickableWindow& window, bool hovered,
                   bool pressed) const;
    void updateScrollRange();

    std::vector<PickableWindow> m_windows;
    int m_hovered = -1;
    int m_pressed = -1;
};

}  // namespace mirvo::app
