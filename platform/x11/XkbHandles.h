#pragma once
// Owners of the keyboard library's objects, for the files of this folder that read keymaps. Not a
// public header: it includes the library's own.
#include <xkbcommon/xkbcommon.h>

#include <memory>

namespace mirvo::platform::xkb {

struct ContextFree {
    void operator()(xkb_context* c) const noexcept { xkb_context_unref(c); }
};
struct KeymapFree {
    void operator()(xkb_keymap* k) const noexcept { xkb_keymap_unref(k); }
};
struct StateFree {
    void operator()(xkb_state* s) const noexcept { xkb_state_unref(s); }
};

using Context = std::unique_ptr<xkb_context, ContextFree>;
using Keymap = std::unique_ptr<xkb_keymap, KeymapFree>;
using State = std::unique_ptr<xkb_state, StateFree>;

}  // namespace mirvo::platform::xkb
