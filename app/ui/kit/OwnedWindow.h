#pragma once
// A window that an owner window keeps one of: made on first use, centred on the owner's screen,
// and from then on shown where the user left it. Closing it only hides it. GUI thread only.
#include <QString>
#include <QWidget>

namespace mirvo::app {

// Centres `window` on `owner`'s screen.
void centreOnOwnerScreen(QWidget& window, const QWidget& owner);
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
    }
    showInFront(*window);
    return *window;
}

}  // namespace mirvo::app
