#pragma once
// A listen-only source of the user's input on the X server (the real backend watches the server on
// connections of its own; tests use a fake that delivers chosen events). Knows nothing of Mirvo's
// records: positions are root-window pixels, keys X11 keycodes and keysyms.
#include <cstdint>
#include <functional>
#include <string>

namespace mirvo::platform {

struct RawInputEvent {
    enum class Type { buttonPress, buttonRelease, keyPress };
    Type type = Type::buttonPress;
    double x = 0, y = 0;       // the pointer, root-window pixels
    std::uint32_t button = 0;  // X button: 1 left, 2 middle, 3 right, 4–7 wheel up/down/left/right
    std::uint32_t keycode = 0;  // X keycode of a key press
    std::uint32_t keysym = 0;   // the key's first two keysyms in its group (0 = none)
    std::uint32_t shiftedKeysym = 0;
    std::uint32_t state = 0;  // modifier and button mask before the event
};

struct PointerPosition {
    double x = 0, y = 0;  // root-window pixels
};

class InputListener {
  public:
    using Handler = std::function<void(const RawInputEvent&)>;
    // The listener lost the server and could not get it back; `reason` says why. Called once, on
    // the listener's thread; no event follows.
    using LostHandler = std::function<void(const std::string& reason)>;

    virtual ~InputListener() = default;

    // Starts delivering events to `handler` on the listener's own thread. False when the server
    // offers no way to listen (no input extension); the listener is then idle. A listener whose
    // connection breaks reconnects once by itself; when that fails it calls `onLost` (if set).
    virtual bool start(Handler handler, LostHandler onLost) = 0;
    // When it returns, no call of the handler is running and none will follow. Idempotent.
    virtual void stop() = 0;
    // The pointer's position now; callable from any thread, also while idle.
    virtual PointerPosition pointerPosition() = 0;
};

}  // namespace mirvo::platform
