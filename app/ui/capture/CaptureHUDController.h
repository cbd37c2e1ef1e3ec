#pragma once
// Keeps the one capture panel: a floating row with every way to start a take or a screenshot and
// the switches of the take's sources, opened near the bottom of the screen under the pointer. It
// never takes the focus, so the application stays in the background while the panel is used. It
// closes itself when a take begins. GUI thread only; the panel lives no longer than the
// controller.
#include <QMetaObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "app/ui/capture/FloatingPanel.h"

namespace mirvo::app {

class AppStatus;
class CaptureTools;
class MainWindowState;
class SettingsStore;
class TakeLifecycle;

class CaptureHUDController final {
  public:
    // How far the panel's bottom edge stays above the bottom of the screen's free area.
    static constexpr int kRise = 140;

    // One screen as the panel's placement sees it (Qt's coordinates): all of it, and the part no
    // dock or bar of the desktop covers.
    struct ScreenArea {
        QRect geometry;
        QRect available;
    };

    // The parts of the model the panel observes and asks; they outlive the open panel.
    struct Parts {
        AppStatus& status;
        SettingsStore& settings;
        TakeLifecycle& takes;
        CaptureTools& captureTools;
        MainWindowState& window;
    };

    // `presentMain` shows the main window in front, also after it was closed.
    explicit CaptureHUDController(std::function<void()> presentMain = {});
    ~CaptureHUDController();
    CaptureHUDController(const CaptureHUDController&) = delete;
    CaptureHUDController& operator=(const CaptureHUDController&) = delete;

    // Opens the panel for `parts` on the screen under the pointer; nothing while one is open.
    void show(const Parts& parts);
    // Closes the open panel, else opens one.
    void toggle(const Parts& parts);
    // Takes the panel off the screen (returning once the X server has) and lets it go.
    void close();
    // The open panel; null when none is.
    FloatingPanel* panel() const { return m_panel; }

    // Where a panel of `size` opens: on the screen holding `pointer` (else the primary one, else
    // the first), centred across it, its bottom kRise above the bottom of that screen's free
    // area, moved inside the free area where it fits; none without a screen.
    static std::optional<QRect> frameFor(QSize size, const std::vector<ScreenArea>& screens,
                                         QPoint pointer, std::optional<std::size_t> primary);

  private:
    std::function<void()> m_presentMain;
    QPointer<FloatingPanel> m_panel;
    QMetaObject::Connection m_phaseWatch;  // closes the open panel when a take begins
};

}  // namespace mirvo::app
