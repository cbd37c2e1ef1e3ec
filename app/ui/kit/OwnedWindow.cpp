#include "app/ui/kit/OwnedWindow.h"

#include <QScreen>

namespace mirvo::app {

void centreOnOwnerScreen(QWidget& window, const QWidget& owner) {
    const QRect screen = owner.screen()->availableGeometry();
    window.move(screen.center() - window.rect().center());
}

void showInFront(QWidget& window) {
    window.show();
    window.raise();
    window.activateWindow();
}

}  // namespace mirvo::app
