#pragma once
// A window that floats over what is being recorded: frameless, above other windows, never taking
// the focus or activating the application (a click on its buttons still works). Where a
// compositing manager runs it is translucent; elsewhere it is opaque and cut to its shape. GUI
// thread only.
#include <QPainterPath>
#include <QWidget>
#include <cstdint>

namespace mirvo::app {

class FloatingPanel : public QWidget {
    Q_OBJECT

  public:
    // Places it at `frame` (Qt's coordinates) and shows it in front without activating.
    void showAt(const QRect& frame);
    // Hides it and returns once the X server has taken it off the screen.
    void hideAndWait();
    // Its X window id (made when needed); 0 on a platform without X windows.
    std::uint32_t windowID();
    bool translucent() const { return m_translucent; }

  protected:
    explicit FloatingPanel(QSize size);
    // The outline the panel is drawn in (and cut to when opaque), in its own coordinates.
    virtual QPainterPath outline() const = 0;
    // Fills the outline; subclasses draw their content over it.
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    bool m_translucent = false;
};

// Qt's connection to the X server as an xcb_connection_t*, null on another platform.
void* x11Connection();

// Converts a rectangle in root-window pixels to Qt's device-independent coordinates (the same
// where the screens are not scaled).
QRect fromRootPixels(const QRect& frame);

}  // namespace mirvo::app
