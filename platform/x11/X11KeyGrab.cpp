#include "X11KeyGrab.h"

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

#include "XcbReply.h"

namespace mirvo::platform {

namespace {

constexpr xcb_keysym_t kNumLockKeysym = 0xff7f;
// The eight keyboard modifiers; the rest of an event's state are pointer buttons.
constexpr std::uint16_t kKeyboardModifiers = 0xff;
// A press of a key that is still down counts as its repeat only this soon after the previous one:
// a release the server never sent (another client grabbed the keyboard meanwhile) must not
// swallow the user's next press for good. Repeats follow each other far faster.
constexpr std::uint32_t kRepeatWindowMs = 2000;

// The modifier bit that Num Lock sets in this keyboard's mapping, 0 when no modifier holds it.
std::uint16_t numLockMask(xcb_connection_t* c, xcb_key_symbols_t* symbols) {
    const auto reply = x11::replyOf<xcb_get_modifier_mapping_reply_t>(
        c, xcb_get_modifier_mapping(c), xcb_get_modifier_mapping_reply);
    if (!reply) return 0;
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(reply.get());
    const int perModifier = reply->keycodes_per_modifier;
    for (int modifier = 0; modifier < 8; ++modifier)
        for (int i = 0; i < perModifier; ++i) {
            const xcb_keycode_t code = codes[modifier * perModifier + i];
            if (code != 0 && xcb_key_symbols_get_keysym(symbols, code, 0) == kNumLockKeysym)
                return static_cast<std::uint16_t>(1u << modifier);
        }
    return 0;
}

}  // namespace

struct X11KeyGrab::State {
    xcb_connection_t* connection = nullptr;
    xcb_keysym_t keysym = 0;
    std::uint16_t modifiers = 0;
    std::uint8_t xkbEvent = 0;  // the keyboard extension's first event code, 0 without it
    bool wanted = false;        // taken at construction: follows the keymap from then on
    std::vector<xcb_window_t> roots;
    std::vector<xcb_keycode_t> keys;
    std::vector<std::uint16_t> variants;  // the modifiers with the lock combinations
    std::uint16_t ignored = 0;            // Caps Lock and Num Lock
    bool grabbed = false;
    bool down = false;
    std::uint32_t lastPress = 0;
    std::optional<std::uint32_t> lastRelease;

    bool ours(xcb_keycode_t key) const {
        return std::find(keys.begin(), keys.end(), key) != keys.end();
    }

    void ungrab() {
        for (const xcb_window_t root : roots)
            for (const xcb_keycode_t key : keys)
                for (const std::uint16_t mods : variants)
                    xcb_ungrab_key(connection, key, root, mods);
        xcb_flush(connection);
        grabbed = false;
    }

    // Looks the keysym and Num Lock up in the current keymap and grabs every key and lock
    // variant, all or nothing. Waits for the server's answer.
    void grab() {
        keys.clear();
        variants.clear();
        down = false;
        lastRelease.reset();
        xcb_connection_t* c = connection;
        std::unique_ptr<xcb_key_symbols_t, decltype(&xcb_key_symbols_free)> symbols(
            xcb_key_symbols_alloc(c), &xcb_key_symbols_free);
        if (!symbols) return;
        if (x11::XcbReply<xcb_keycode_t> codes{xcb_key_symbols_get_keycode(symbols.get(), keysym)})
            for (const xcb_keycode_t* k = codes.get(); *k != XCB_NO_SYMBOL; ++k)
                if (!ours(*k)) keys.push_back(*k);
        if (keys.empty()) return;

        const std::uint16_t numLock = numLockMask(c, symbols.get());
        ignored = static_cast<std::uint16_t>(XCB_MOD_MASK_LOCK | numLock);
        for (const std::uint16_t lock :
             {std::uint16_t{0}, std::uint16_t{XCB_MOD_MASK_LOCK}, numLock,
              static_cast<std::uint16_t>(XCB_MOD_MASK_LOCK | numLock)}) {
            const auto mods = static_cast<std::uint16_t>(modifiers | lock);
            if (std::find(variants.begin(), variants.end(), mods) == variants.end())
                variants.push_back(mods);
        }

        // Every request goes out before the first answer is awaited: one round trip in all.
        std::vector<xcb_void_cookie_t> cookies;
        for (const xcb_window_t root : roots)
            for (const xcb_keycode_t key : keys)
                for (const std::uint16_t mods : variants)
                    cookies.push_back(xcb_grab_key_checked(
                        c, 0, root, mods, key, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        bool refused = false;
        for (const xcb_void_cookie_t cookie : cookies)
            if (x11::XcbReply<xcb_generic_error_t> error{xcb_request_check(c, cookie)})
                refused = true;
        // A grab another client holds in one lock state only still takes the key from us in that
        // state: all or nothing. Ungrabbing what we never got is harmless.
        if (refused || xcb_connection_has_error(c))
            ungrab();
        else
            grabbed = true;
    }

    // A new keymap may put the keysym, or Num Lock, on other keys: the grabs follow it.
    bool remapped(std::uint8_t type, const xcb_generic_event_t* event) const {
        if (type == XCB_MAPPING_NOTIFY)
            return reinterpret_cast<const xcb_mapping_notify_event_t*>(event)->request !=
                   XCB_MAPPING_POINTER;
        // A whole new keyboard description comes as the extension's event alone: its clients
        // get no core notice of it.
        constexpr std::uint8_t kNewKeyboardNotify = 0;
        // The extension's events say their kind in the byte after the type.
        return xkbEvent != 0 && type == xkbEvent && event->pad0 == kNewKeyboardNotify;
    }
};

X11KeyGrab::X11KeyGrab(void* connection, std::uint32_t keysym, std::uint32_t modifiers)
    : m(std::make_unique<State>()) {
    auto* c = static_cast<xcb_connection_t*>(connection);
    if (!c || xcb_connection_has_error(c)) return;
    m->connection = c;
    m->keysym = keysym;
    m->modifiers = static_cast<std::uint16_t>(modifiers & kKeyboardModifiers);
    for (auto roots = xcb_setup_roots_iterator(xcb_get_setup(c)); roots.rem;
         xcb_screen_next(&roots))
        m->roots.push_back(roots.data->root);
    static constexpr char kXkb[] = "XKEYBOARD";
    if (const auto xkb = x11::replyOf<xcb_query_extension_reply_t>(
            c, xcb_query_extension(c, sizeof kXkb - 1, kXkb), xcb_query_extension_reply);
        xkb && xkb->present)
        m->xkbEvent = xkb->first_event;
    m->grab();
    m->wanted = m->grabbed;
}

X11KeyGrab::~X11KeyGrab() {
    if (m && m->grabbed) m->ungrab();
}

X11KeyGrab::X11KeyGrab(X11KeyGrab&&) noexcept = default;

X11KeyGrab& X11KeyGrab::operator=(X11KeyGrab&& other) noexcept {
    if (this != &other) {
        if (m && m->grabbed) m->ungrab();
        m = std::move(other.m);
    }
    return *this;
}

bool X11KeyGrab::grabbed() const {
    return m && m->grabbed;
}

X11KeyGrab::Meaning X11KeyGrab::handle(const void* event) {
    if (!m || !m->wanted || !event) return Meaning::unrelated;
    const auto* generic = static_cast<const xcb_generic_event_t*>(event);
    const std::uint8_t type = generic->response_type & 0x7f;
    if (m->remapped(type, generic)) {
        if (m->grabbed) m->ungrab();
        m->grab();
        // Every grab of the connection reads the notice, and so does the toolkit.
        return Meaning::unrelated;
    }
    if (!m->grabbed) return Meaning::unrelated;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) return Meaning::unrelated;
    // Press and release share one layout.
    const auto* key = static_cast<const xcb_key_press_event_t*>(event);
    if (!m->ours(key->detail)) return Meaning::unrelated;

    if (type == XCB_KEY_RELEASE) {
        if (!m->down) return Meaning::unrelated;
        m->down = false;
        m->lastRelease = key->time;
        return Meaning::held;
    }
    // While the key is down the keyboard stays grabbed by us, so a repeat may come with other
    // modifiers (the user let go of Ctrl first): it is ours all the same.
    if (m->down && key->time - m->lastPress < kRepeatWindowMs) {
        m->lastPress = key->time;
        return Meaning::held;
    }
    const auto state = static_cast<std::uint16_t>(key->state & kKeyboardModifiers & ~m->ignored);
    if (state != m->modifiers) return Meaning::unrelated;
    m->down = true;
    const bool repeat = m->lastRelease == key->time;  // the release and press pair of a repeat
    m->lastPress = key->time;
    return repeat ? Meaning::held : Meaning::press;
}

}  // namespace mirvo::platform
