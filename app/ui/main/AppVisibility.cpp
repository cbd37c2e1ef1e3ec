#include "app/ui/main/AppVisibility.h"

#include <QApplication>
#include <QWindow>
#include <algorithm>

#include "app/ui/capture/FloatingPanel.h"
#include "platform/x11/X11WindowSync.h"

namespace mirvo::app {

namespace {

constexpr int kHideWaitMs = 1'000;

// A menu or tooltip is closed, never brought back.
bool transient(const QWidget* window) {
    return window->windowType() == Qt::Popup || window->windowType() == Qt::ToolTip;
}

}  // namespace

std::vector<std::size_t> stackingOrder(const std::vector<std::uint32_t>& windows,
                                       const std::vector<std::uint32_t>& stacking,
                                       std::optional<std::size_t> active) {
    std::vector<std::size_t> order(windows.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    if (stacking.empty()) {
        if (active && *active < order.size()) {
            order.erase(order.begin() + std::ptrdiff_t(*active));
            order.push_back(*active);
        }
        return order;
    }
    // -1 for a window the manager does not list (never mapped, or placed without a manager).
    const auto level = [&](std::size_t i) -> std::ptrdiff_t {
        if (windows[i] == 0) return -1;
        const auto at = std::find(stacking.begin(), stacking.end(), windows[i]);
        return at == stacking.end() ? -1 : at - stacking.begin();
    };
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return level(a) < level(b); });
    return order;
}

AppVisibility::AppVisibility(std::function<bool(const QWidget*)> leaveAlone)
    : m_leaveAlone(std::move(leaveAlone)) {}

void AppVisibility::hide() {
    void* connection = x11Connection();
    QWidget* active = QApplication::activeWindow();
    std::vector<QPointer<QWidget>> going;  // everything hidden now, menus included
    std::vector<QWidget*> kept;            // what comes back, in the toolkit's order
    std::vector<std::uint32_t> ids;        // their X windows (0 for none)
    std::optional<std::size_t> activeIndex;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || (m_leaveAlone && m_leaveAlone(window))) continue;
        going.emplace_back(window);
        const bool known = std::any_of(m_hidden.begin(), m_hidden.end(),
                                       [window](const Hidden& h) { return h.window == window; });
        if (transient(window) || known) continue;
        if (window == active) activeIndex = kept.size();
        kept.push_back(window);
        ids.push_back(connection && window->internalWinId() ? std::uint32_t(window->internalWinId())
                                                            : 0);
    }
    // Read while they still show: the manager drops a window from its list once it is unmapped.
    for (const std::size_t i :
         stackingOrder(ids, platform::clientStacking(connection), activeIndex))
        m_hidden.push_back({kept[i], kept[i]->geometry()});

    std::vector<std::uint32_t> unmapping;
    for (const QPointer<QWidget>& window : going) {
        if (!window) continue;  // went with a window hidden before it
        if (connection && window->internalWinId())
            unmapping.push_back(std::uint32_t(window->internalWinId()));
        window->hide();
    }
    platform::waitUntilHidden(connection, unmapping, kHideWaitMs);
}

void AppVisibility::restore() {
    QWidget* top = nullptr;
    for (const Hidden& hidden : m_hidden) {
        QWidget* window = hidden.window.data();
        if (!window) continue;
        // A maximised or full-screen window takes its size from its state, not from a rectangle.
        if (!(window->windowState() &
              (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))) {
            window->setGeometry(hidden.geometry);
            // A window the manager placed would be placed anew when it maps again: the toolkit
            // names no position for it until its own window is given one outright.
            if (QWindow* handle = window->windowHandle()) handle->setGeometry(hidden.geometry);
        }
        window->show();
        // A manager maps a returning window on top; raising each in turn says so outright.
        window->raise();
        top = window;
    }
    m_hidden.clear();
    if (top) top->activateWindow();
}

}  // namespace mirvo::app
