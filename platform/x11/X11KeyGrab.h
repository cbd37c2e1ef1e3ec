#pragma once
// One key combination taken from every other X client: a passive grab of the key on each root
// window of a connection, with Caps Lock, Num Lock and both held as well, so that the state of
// those locks does not matter. The connection is the caller's (an application's own, read by its
// event loop); the grab only sends requests on it and reads the events the caller hands it. Not
// thread-safe: create, feed and destroy on one thread.
#include <cstdint>
#include <memory>

namespace mirvo::platform {

class X11KeyGrab {
  public:
    // What an event of the connection is to this grab.
    enum class Meaning {
        unrelated,  // not this grab's key: let others handle it
        press,      // a physical press of the combination
        held,       // a key repeat or the release of the key: swallow it, run nothing
    };

    // Grabs `keysym` with exactly `modifiers` (an X modifier mask: Shift 1, Control 4, Mod1 8,
    // Mod4 64). `connection` is an xcb_connection_t* that must outlive the grab; null, a broken
    // connection, a keysym on no key of the keyboard, or a key another client holds (BadAccess)
    // leave it not grabbed, with none of its grabs kept. Waits for the server's answer.
    X11KeyGrab(void* connection, std::uint32_t keysym, std::uint32_t modifiers);
    // Gives the key back.
    ~X11KeyGrab();
    X11KeyGrab(const X11KeyGrab&) = delete;
    X11KeyGrab& operator=(const X11KeyGrab&) = delete;
    X11KeyGrab(X11KeyGrab&&) noexcept;
    X11KeyGrab& operator=(X11KeyGrab&&) noexcept;

    bool grabbed() const;
    // Reads one event of the connection (an xcb_generic_event_t*). A press counts once: the key
    // repeat that follows while the key is held, in either form the server sends it (presses
    // alone, or release and press pairs of one time stamp), is held. A keymap change (a mapping
    // notice, or the keyboard extension's new keyboard) grabs the keysym again where it now
    // lies; it stays unrelated, for the connection's other readers.
    Meaning handle(const void* event);

  private:
    struct State;
    std::unique_ptr<State> m;
};

}  // namespace mirvo::platform
