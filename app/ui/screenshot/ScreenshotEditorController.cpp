#include "app/ui/screenshot/ScreenshotEditorController.h"

#include <QScreen>
#include <algorithm>

#include "app/ui/capture/ScreenLocator.h"

namespace mirvo::app {

ScreenshotEditorController::ScreenshotEditorController(DesktopShare* share,
                                                       AppSettings::DesktopPicture desktopPicture)
    : m_share(share), m_desktopPicture(std::move(desktopPicture)) {}

ScreenshotEditorController::~ScreenshotEditorController() {
    for (const QPointer<ScreenshotEditorWindow>& window : m_windows) delete window.data();
}

void ScreenshotEditorController::present(const QImage& image, double scale,
                                         const AppSettings& settings) {
    std::erase_if(m_windows, [](const auto& window) { return window.isNull(); });
    auto* window = new ScreenshotEditorWindow(image, scale, settings, m_share, m_desktopPicture);
    // Closing ends the editor: its picture, document and history go with the window.
    window->setAttribute(Qt::WA_DeleteOnClose);
    m_windows.emplace_back(window);
    if (const QScreen* screen = ScreenLocator::underCursor())
        window->move(screen->availableGeometry().center() - window->rect().center());
    window->show();
    window->raise();
    window->activateWindow();
}

std::vector<ScreenshotEditorWindow*> ScreenshotEditorController::windows() const {
    std::vector<ScreenshotEditorWindow*> open;
    for (const QPointer<ScreenshotEditorWindow>& window : m_windows)
        if (window) open.push_back(window.data());
    return open;
}

}  // namespace mirvo::app
