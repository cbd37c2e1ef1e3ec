#include "platform/x11/X11KeyNames.h"

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <memory>

#include "platform/x11/XkbHandles.h"

namespace mirvo::platform {

X11KeyNames::X11KeyNames(void* connection) : m_connection(connection) {
    auto* c = static_cast<xcb_connection_t*>(m_connection);
    if (!c || xcb_connection_has_error(c)) return;
    // Asking again on a connection that a toolkit has set up already is harmless.
    if (!xkb_x11_setup_xkb_extension(
            c, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
            XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr))
        return;
    m_device = xkb_x11_get_core_keyboard_device_id(c);
}

std::optional<BaseKey> X11KeyNames::baseKey(std::uint32_t keycode) const {
    auto* c = static_cast<xcb_connection_t*>(m_connection);
    if (m_device < 0 || xcb_connection_has_error(c)) return std::nullopt;
    // A fresh keymap and state each time: a key is named seldom (one press while a shortcut is
    // recorded), and the layout may have changed since (setxkbmap, a group switch).
    const xkb::Context context(xkb_context_new(
        xkb_context_flags(XKB_CONTEXT_NO_DEFAULT_INCLUDES | XKB_CONTEXT_NO_ENVIRONMENT_NAMES)));
    if (!context) return std::nullopt;
    const xkb::Keymap keymap(
        xkb_x11_keymap_new_from_device(context.get(), c, m_device, XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (!keymap) return std::nullopt;
    const xkb::State state(xkb_x11_state_new_from_device(keymap.get(), c, m_device));
    if (!state) return std::nullopt;
    // The group the key takes in the current state: a key with fewer groups wraps or clamps as
    // the keymap says.
    const xkb_layout_index_t layout = xkb_state_key_get_layout(state.get(), keycode);
    if (layout == XKB_LAYOUT_INVALID) return std::nullopt;
    const xkb_keysym_t* syms = nullptr;
    const int count = xkb_keymap_key_get_syms_by_level(keymap.get(), keycode, layout, 0, &syms);
    if (count < 1 || syms[0] == XKB_KEY_NoSymbol) return std::nullopt;
    return BaseKey{syms[0], static_cast<char32_t>(xkb_keysym_to_utf32(syms[0]))};
}

}  // namespace mirvo::platform
