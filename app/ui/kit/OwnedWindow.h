#pragma once
// A window that an owner window keeps one of: made on first use, centred on the owner's screen,
// and from then on shown where the user left it. Escape or closing it only hides it. GUI thread
// only.
#include <QMargins>
#include <QRect>
#include <QString>
#include <QWidget>

namespace mirvo::app {

// Centres `window` on `owner`'s screen.
void centreOnOwnerScreen(QWidget& window, const QWidget& owner);
// Where a sheet of `size` (its client area) opens over `owner`: centred on it, then moved as
// little as needed to lie wholly, title bar included, inside `screen` (the owner's screen's
// available area). `frame`: the window manager's borders, as the owner's own frame shows them.
QPoint sheetPosition(const QSize& size, const QRect& owner, const QMargins& frame,
                     const QRect& screen);
// Places `sheet` over `owner` as above, now and whenever it changes size while shown.
void keepSheetOnOwner(QWidget& sheet, const QWidget& owner);
// Closes `window` on an Escape that nothing inside it took (a field, a key recorder).
void closeOnEscape(QWidget& window);
// Shows `window` and brings it in front of the other windows.
void showInFront(QWidget& window);

// `owner`'s one window of type T, made by `make()` (a new T whose parent is `owner`) the first
// time, shown in front of the other windows.
template <class T, class Make>
T& presentOwnedWindow(QWidget& owner, Make make) {
    T* window = owner.findChild<T*>(QString(), Qt::FindDirectChildrenOnly);
    if (!window) {
        window = make();
        centreOnOwnerScreen(*window, owner);
        closeOnEscape(*window);
    }
    showInFront(*window);
    return *window;
}

}  // namespace mirvo::app
