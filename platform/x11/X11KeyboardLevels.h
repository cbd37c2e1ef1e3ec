#pragma once
// The symbols of an X keyboard's keys in the group a key event was typed in (the second layout of
// "us,ru" once switched to it). The connection's reader hands each event to handle(): the keyboard
// extension's notices, which this selects, say when a new layout replaces the keymap. Not
// thread-safe: create, feed, ask and destroy on one thread.
#include <cstdint>
#include <memory>

namespace mirvo::platform {

// A key's first two levels in one group (0 where the keymap has none).
struct KeyLevels {
    std::uint32_t keysym = 0;
    std::uint32_t shiftedKeysym = 0;
};

class X11KeyboardLevels {
  public:
    // `connection` is an xcb_connection_t* that must outlive this. Null, or one without the
    // keyboard extension, answers nothing.
    explicit X11KeyboardLevels(void* connection);
    ~X11KeyboardLevels();
    X11KeyboardLevels(const X11KeyboardLevels&) = delete;
    X11KeyboardLevels& operator=(const X11KeyboardLevels&) = delete;

    bool ok() const;
    // Reads one event of the connection (an xcb_generic_event_t*): a keymap change makes the
    // next question read the new keymap.
    void handle(const void* event);
    // The levels of an X keycode (8–255) in the group of `state`, a key event's modifier state
    // (the group in bits 13 and 14); zeros for a key without symbols or when the server cannot
    // tell.
    KeyLevels levels(std::uint32_t keycode, std::uint32_t state);

  private:
    struct State;
    std::unique_ptr<State> m;
};

}  // namespace mirvo::platform
