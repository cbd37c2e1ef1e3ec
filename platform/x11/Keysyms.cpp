#include "platform/x11/Keysyms.h"

#include <xkbcommon/xkbcommon.h>

namespace mirvo::platform::keysyms {

char32_t toUtf32(std::uint32_t keysym) {
    return static_cast<char32_t>(xkb_keysym_to_utf32(keysym));
}

std::uint32_t fromUtf32(char32_t character) {
    return xkb_utf32_to_keysym(static_cast<std::uint32_t>(character));
}

std::uint32_t toUpper(std::uint32_t keysym) {
    return xkb_keysym_to_upper(keysym);
}

std::uint32_t toLower(std::uint32_t keysym) {
    return xkb_keysym_to_lower(keysym);
}

}  // namespace mirvo::platform::keysyms
