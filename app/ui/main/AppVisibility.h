#pragma once
// Hides the application's visible windows and brings them back as they were: in their stacking
// order, each where it stood, the top one raised and active. Hiding ends no dialog (sheets are
// opened with open(), never exec()). GUI thread only; holds no window, only weak pointers.
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace mirvo::app {

class AppVisibility {
  public:
    // `leaveAlone` (may be empty) picks the windows that stay as they are, such as a take's panels.
    explicit AppVisibility(std::function<bool(const QWidget*)> leaveAlone = {});

    // Hides every visible top-level window but those left alone, menus and tooltips included
    // (those are closed for good). Returns once the server has taken them off the screen (a
    // second at most). A second call before restore() adds what has appeared since, above.
    void hide();
    // Shows what hide() took away, bottom first, at the geometry it had; raises and activates the
    // top one. Windows destroyed meanwhile are skipped.
    void restore();

  private:
    struct Hidden {
        QPointer<QWidget> window;
        QRect geometry;
    };
    std::function<bool(const QWidget*)> m_leaveAlone;
    std::vector<Hidden> m_hidden;  // bottom first
};

// The order, bottom first, of windows (by X window id, 0 for none) given a window manager's
// stacking list, bottom first: listed windows as the list has them, above the unlisted ones, which
// keep their given order. With an empty list the given order stands, except that `active` (an
// index into `windows`), the window the user works in, goes on top. Returns indexes into `windows`.
std::vector<std::size_t> stackingOrder(const std::vector<std::uint32_t>& windows,
                                       const std::vector<std::uint32_t>& stacking,
                                       std::optional<std::size_t> active);

}  // namespace mirvo::app
