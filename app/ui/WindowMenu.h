#pragma once
// A menu listing the windows a take may record, one entry per window. GUI thread only.
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

class QMenu;

namespace mirvo::app {

// One window the user may record, as the display server lists it.
struct WindowChoice {
    std::uint32_t id = 0;
    QString title;
    QString appName;
};

// The list's text for one window: its title, and the application when it has one.
QString windowEntryText(const WindowChoice& window);
// Fills `menu` with one entry per window, each calling `pick` with its id, or says there is none.
void fillWindowMenu(QMenu& menu, const std::vector<WindowChoice>& windows,
                    const std::function<void(std::uint32_t)>& pick);

}  // namespace mirvo::app
