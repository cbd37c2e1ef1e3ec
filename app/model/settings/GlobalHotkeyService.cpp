#include "app/model/settings/GlobalHotkeyService.h"

#include <utility>

#include "app/model/settings/ShortcutAction.h"
#include "app/model/settings/ShortcutKeys.h"

namespace mirvo::app {

std::unique_ptr<HotkeyRegistration> GlobalHotkeyService::grab(std::uint32_t keysym,
                                                              std::uint32_t modifiers,
                                                              std::function<void()> press) {
    return std::make_unique<GlobalHotkey>(keysym, modifiers, std::move(press));
}

std::optional<KeyCombo> workingHotkey(const HotkeyService& hotkeys, const AppSettings& settings,
                                      ShortcutAction action) {
    const bool held = action == ShortcutAction::toggleRecording
                          ? hotkeys.recordingHotkeyRegistered()
                          : hotkeys.panelHotkeyRegistered();
    if (!held) return std::nullopt;
    return hotkeyCombo(settings.shortcuts, action);
}

GlobalHotkeyService::GlobalHotkeyService(std::unique_ptr<HotkeyActions> actions,
                                         Registrar registrar, std::function<bool()> available)
    : m_actions(actions ? std::move(actions) : std::make_unique<NoHotkeyActions>()),
      m_registrar(std::move(registrar)),
      m_available(std::move(available)) {}

void GlobalHotkeyService::registerHotkeys(const AppSettings& settings) {
    releaseHotkeys();
    const auto registerAction = [&](ShortcutAction action, void (HotkeyActions::*run)()) {
        const KeyCombo combo = hotkeyCombo(settings.shortcuts, action);
        return m_registrar(hotkeyKeysym(combo).value_or(0), combo.platformModifiers(),
                           [actions = std::weak_ptr(m_actions), run] {
                               if (const auto alive = actions.lock()) ((*alive).*run)();
                           });
    };
    m_hotkey = registerAction(ShortcutAction::toggleRecording, &HotkeyActions::toggleRecording);
    m_hudHotkey = registerAction(ShortcutAction::capturePanel, &HotkeyActions::toggleCapturePanel);
}

void GlobalHotkeyService::releaseHotkeys() {
    m_hotkey.reset();
    m_hudHotkey.reset();
}

bool GlobalHotkeyService::recordingHotkeyRegistered() const {
    return m_hotkey && m_hotkey->registered();
}

bool GlobalHotkeyService::panelHotkeyRegistered() const {
    return m_hudHotkey && m_hudHotkey->registered();
}

bool GlobalHotkeyService::hotkeysAvailable() const {
    return m_available();
}

}  // namespace mirvo::app
