#pragma once
// One key combination that reaches the application from any other application: grabbed on Qt's
// X connection, its presses read by one native event filter for all hot keys and each press's
// callback run queued on the GUI thread, after the filter has returned. Construction never fails:
// whether the combination was taken shows only in registered(). The instance is dropped to give
// the combination back; a changed combination is a new instance. GUI thread only; every instance
// goes before the QGuiApplication.
#include <cstdint>
#include <functional>
#include <memory>

namespace mirvo::platform {
class X11KeyGrab;
}

namespace mirvo::app {

// What an owner of hot keys keeps of each: dropping it unregisters the combination.
class HotkeyRegistration {
  public:
    virtual ~HotkeyRegistration() = default;
    // True only when the window system took the combination; it never changes.
    virtual bool registered() const = 0;
};

class GlobalHotkey final : public HotkeyRegistration {
  public:
    // `keysym` and `modifiers` as KeyCombo::platformKeyCode and platformModifiers give them,
    // passed to the X server unchanged. Not registered without an X connection (another
    // platform plugin), when another client holds the combination, or when a live hot key of
    // this process already has it.
    GlobalHotkey(std::uint32_t keysym, std::uint32_t modifiers, std::function<void()> callback);
    ~GlobalHotkey() override;
    GlobalHotkey(const GlobalHotkey&) = delete;
    GlobalHotkey& operator=(const GlobalHotkey&) = delete;

    bool registered() const override { return m_registered; }
    // Whether the application has an X connection to grab keys on.
    static bool available();
    // The instance's number in this process, from 1, never reused; a refused one uses one too.
    std::uint32_t id() const { return m_id; }

  private:
    class Filter;
    // Class-wide, GUI thread only: the next instance's id, and the filter once installed.
    static std::uint32_t s_nextID;
    static Filter* s_filter;

    std::uint32_t m_id;
    std::uint32_t m_keysym, m_modifiers;
    std::function<void()> m_callback;
    std::unique_ptr<platform::X11KeyGrab> m_grab;
    bool m_registered = false;
};

}  // namespace mirvo::app
