#include "app/ui/WindowMenu.h"

#include <QMenu>

namespace mirvo::app {

QString windowEntryText(const WindowChoice& window) {
    const QString title = window.title.isEmpty() ? QStringLiteral("Untitled window") : window.title;
    return window.appName.isEmpty() || window.appName == window.title
               ? title
               : title + QStringLiteral(" — ") + window.appName;
}

void fillWindowMenu(QMenu& menu, const std::vector<WindowChoice>& windows,
                    const std::function<void(std::uint32_t)>& pick) {
    menu.clear();
    if (windows.empty()) {
        menu.addAction(QStringLiteral("No windows to record"))->setEnabled(false);
        return;
    }
    for (const WindowChoice& window : windows)
        menu.addAction(windowEntryText(window), &menu, [pick, id = window.id] { pick(id); });
}

}  // namespace mirvo::app
