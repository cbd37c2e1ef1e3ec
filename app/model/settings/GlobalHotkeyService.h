#pragma once
// The model's two global hot keys: recording (start or stop a take) and the capture panel (open
// or close it), grabbed with the combinations of the settings' shortcuts. Re-registration drops
// both old hot keys before it asks for the new ones, so the old combinations never reach the
// application afterwards and an unchanged one can be taken again. GUI thread only; a press runs
// its action on the GUI thread, and nothing once the service is gone.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "app/model/AppServices.h"
#include "app/model/settings/GlobalHotkey.h"
#include "app/model/settings/ShortcutAction.h"
#include "core/KeyCombo.h"

namespace mirvo::app {

// What the two hot keys do.
class HotkeyActions {
  public:
    virtual ~HotkeyActions() = default;
    virtual void toggleRecording() = 0;
    // Closes the capture panel when it is open, else opens it.
    virtual void toggleCapturePanel() = 0;
};

// Until the recording and the capture panel are built, a press does nothing.
struct NoHotkeyActions final : HotkeyActions {
    void toggleRecording() override {}
    void toggleCapturePanel() override {}
};

// The combination whose press runs `action` (toggleRecording or capturePanel) now, as the
// settings bind it; none while its hot key is not held (another application has it, the hot keys
// are suspended, no X server).
std::optional<KeyCombo> workingHotkey(const HotkeyService& hotkeys, const AppSettings& settings,
                                      ShortcutAction action);

class GlobalHotkeyService final : public HotkeyService {
  public:
    // Takes one combination (an X keysym and modifier mask) for as long as the result is kept;
    // `press` is what a press runs.
    using Registrar = std::function<std::unique_ptr<HotkeyRegistration>(
        std::uint32_t keysym, std::uint32_t modifiers, std::function<void()> press)>;
    // The real hot keys of this X session.
    static std::unique_ptr<HotkeyRegistration> grab(std::uint32_t keysym, std::uint32_t modifiers,
                                                    std::function<void()> press);

    explicit GlobalHotkeyService(std::unique_ptr<HotkeyActions> actions,
                                 Registrar registrar = &GlobalHotkeyService::grab,
                                 std::function<bool()> available = &GlobalHotkey::available);

    void registerHotkeys(const AppSettings& settings) override;
    void releaseHotkeys() override;
    bool recordingHotkeyRegistered() const override;
    bool panelHotkeyRegistered() const override;
    bool hotkeysAvailable() const override;

  private:
    // Only the service owns the actions: a press queued before the service went finds them gone.
    std::shared_ptr<HotkeyActions> m_actions;
    Registrar m_registrar;
    std::function<bool()> m_available;
    std::unique_ptr<HotkeyRegistration> m_hotkey, m_hudHotkey;  // none before the first time
};

}  // namespace mirvo::app
