#pragma once
// What the keys of an X keyboard are under the layout in force: the symbol a key gives at its first
// level (no Shift, no AltGr) in the keyboard's current group, read with the X keyboard extension.
// Every question asks the server afresh, so a layout switched since the last one is followed. The
// connection is the caller's; only requests and their replies pass on it. Not thread-safe.
#include <cstdint>
#include <optional>

namespace mirvo::platform {

// One key at its first level.
struct BaseKey {
    std::uint32_t keysym = 0;
    char32_t character = 0;  // what the keysym types; 0 for one that types nothing (Home, F5)
};

class X11KeyNames {
  public:
    // `connection` is an xcb_connection_t* that must outlive this; null or one without the
    // keyboard extension answers nothing.
    explicit X11KeyNames(void* connection);

    // The key of an X keycode (8–255) under the current layout; none for a keycode without
    // symbols, or when the server cannot tell.
    std::optional<BaseKey> baseKey(std::uint32_t keycode) const;

  private:
    void* m_connection;
    std::int32_t m_device = -1;  // the core keyboard; -1 without the extension
};

}  // namespace mirvo::platform
