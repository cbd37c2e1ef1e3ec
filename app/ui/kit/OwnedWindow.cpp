#include "app/ui/kit/OwnedWindow.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>
#include <algorithm>

namespace mirvo::app {

void centreOnOwnerScreen(QWidget& window, const QWidget& owner) {
    const QRect screen = owner.screen()->availableGeometry();
    window.move(screen.center() - window.rect().center());
}

QPoint sheetPosition(const QSize& size, const QRect& owner, const QMargins& frame,
                     const QRect& screen) {
    // Everything in the frame's terms: that is what must stay on the screen.
    QRect outer(QPoint(0, 0), size.grownBy(frame));
    outer.moveCenter(owner.center());
    // Right and bottom first, then left and top: a sheet larger than the screen keeps its title
    // bar, by which it can be moved, on the screen.
    outer.moveRight(std::min(outer.right(), screen.right()));
    outer.moveBottom(std::min(outer.bottom(), screen.bottom()));
    outer.moveLeft(std::max(outer.left(), screen.left()));
    outer.moveTop(std::max(outer.top(), screen.top()));
    return outer.topLeft();
}

namespace {

// Keeps a sheet placed when its content makes it grow or shrink while it shows, and while its
// window is still being placed: a sheet asked for at start-up (the welcome) opens before the
// window manager has put the main window where it goes.
class SheetPlacement final : public QObject {
  public:
    SheetPlacement(QWidget& sheet, const QWidget& owner)
        : QObject(&sheet), m_sheet(&sheet), m_owner(&owner) {
        sheet.installEventFilter(this);
        const_cast<QWidget*>(owner.window())->installEventFilter(this);
        m_since.start();
    }
    void place() {
        if (!m_sheet || !m_owner) return;
        const QWidget& owner = *m_owner->window();
        const QRect inner = owner.geometry();
        const QRect outer = owner.frameGeometry();
        // Before the owner is shown its frame is unknown: a title bar's worth keeps the sheet's
        // own title bar on the screen all the same.
        QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(),
                       outer.right() - inner.right(), outer.bottom() - inner.bottom());
        if (frame.top() <= 0) frame.setTop(kTitleBarAllowance);
        QScreen* screen = owner.screen();
        if (!screen) return;
        m_sheet->move(sheetPosition(m_sheet->size(), outer, frame, screen->availableGeometry()));
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!m_sheet || !m_sheet->isVisible()) return false;
        const QEvent::Type type = event->type();
        if (watched == m_sheet && type == QEvent::Resize) place();
        // Later moves of the window are the user's, who may have moved the sheet too.
        const bool ownerPlaced =
            type == QEvent::Show || type == QEvent::Move || type == QEvent::Resize;
        if (watched != m_sheet && ownerPlaced && m_since.elapsed() < kOwnerPlacementMs) place();
        return false;
    }

  private:
    static constexpr int kTitleBarAllowance = 32;
    static constexpr qint64 kOwnerPlacementMs = 1500;
    QElapsedTimer m_since;
    QPointer<QWidget> m_sheet;
    QPointer<const QWidget> m_owner;
};

}  // namespace

namespace {

class EscapeCloses final : public QObject {
  public:
    explicit EscapeCloses(QWidget& window) : QObject(&window) { window.installEventFilter(this); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Reached only by a key that the focused control let go up to the window.
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier) return false;
        static_cast<QWidget*>(watched)->close();
        return true;
    }
};

}  // namespace

void closeOnEscape(QWidget& window) {
    new EscapeCloses(window);
}

void keepSheetOnOwner(QWidget& sheet, const QWidget& owner) {
    // The size the content asks for, before the first show: the placement needs it.
    sheet.adjustSize();
    auto* placement = new SheetPlacement(sheet, owner);
    placement->place();
}

void showInFront(QWidget& window) {
    window.show();
    window.raise();
    window.activateWindow();
}

}  // namespace mirvo::app
