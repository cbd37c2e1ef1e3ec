#include "platform/x11/X11KeyboardLevels.h"

#include <xcb/xcb.h>
// The keyboard extension's header names a field "explicit", a keyword of C++.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include "platform/x11/XkbHandles.h"

namespace mirvo::platform {

struct X11KeyboardLevels::State {
    xcb_connection_t* connection = nullptr;
    std::int32_t device = -1;
    std::uint8_t xkbEvent = 0;  // the extension's first event code
    xkb::Context context;
    xkb::Keymap keymap;
    xkb::State state;  // of the keymap, set to each event's group

    bool stale = true;
};

X11KeyboardLevels::X11KeyboardLevels(void* connection) : m(std::make_unique<State>()) {
    auto* c = static_cast<xcb_connection_t*>(connection);
    if (!c || xcb_connection_has_error(c)) return;
    std::uint8_t firstEvent = 0;
    if (!xkb_x11_setup_xkb_extension(
            c, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
            XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, &firstEvent, nullptr))
        return;
    const std::int32_t device = xkb_x11_get_core_keyboard_device_id(c);
    if (device < 0) return;
    m->context.reset(xkb_context_new(
        xkb_context_flags(XKB_CONTEXT_NO_DEFAULT_INCLUDES | XKB_CONTEXT_NO_ENVIRONMENT_NAMES)));
    if (!m->context) return;
    m->connection = c;
    m->device = device;
    m->xkbEvent = firstEvent;
    // Selected before the first keymap is read, so that no change in between goes unnoticed.
    constexpr std::uint16_t kWanted =
        XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY;
    xcb_xkb_select_events(c, static_cast<xcb_xkb_device_spec_t>(device), kWanted, 0, kWanted, 0xff,
                          0xff, nullptr);
}

X11KeyboardLevels::~X11KeyboardLevels() = default;

bool X11KeyboardLevels::ok() const {
    return m->connection != nullptr;
}

void X11KeyboardLevels::handle(const void* event) {
    if (!event || !m->connection) return;
    const std::uint8_t type = static_cast<const xcb_generic_event_t*>(event)->response_type & 0x7f;
    // A new keyboard description or a changed key mapping: another keymap. Reading it takes a
    // few requests and a compile, so it waits for the next key.
    if (type == m->xkbEvent || type == XCB_MAPPING_NOTIFY) m->stale = true;
}

KeyLevels X11KeyboardLevels::levels(std::uint32_t keycode, std::uint32_t state) {
    if (!m->connection || xcb_connection_has_error(m->connection)) return {};
    if (m->stale) {
        m->keymap.reset(xkb_x11_keymap_new_from_device(m->context.get(), m->connection, m->device,
                                                       XKB_KEYMAP_COMPILE_NO_FLAGS));
        m->state.reset(m->keymap ? xkb_state_new(m->keymap.get()) : nullptr);
        m->stale = false;
    }
    if (!m->state) return {};
    // The event's own group, not the one in force when it is read: the user may have switched
    // back meanwhile. A key with fewer groups wraps or clamps as the keymap says.
    const auto group = static_cast<xkb_layout_index_t>((state >> 13) & 3);
    xkb_state_update_mask(m->state.get(), 0, 0, 0, 0, 0, group);
    const xkb_layout_index_t layout = xkb_state_key_get_layout(m->state.get(), keycode);
    if (layout == XKB_LAYOUT_INVALID) return {};
    const auto level = [&](xkb_level_index_t index) -> std::uint32_t {
        const xkb_keysym_t* syms = nullptr;
        const int count =
            xkb_keymap_key_get_syms_by_level(m->keymap.get(), keycode, layout, index, &syms);
        return count > 0 ? syms[0] : 0;
    };
    return {level(0), level(1)};
}

}  // namespace mirvo::platform
