#include "platform/x11/XcbConnection.h"

#include <xcb/composite.h>
#include <xcb/damage.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

#include "platform/x11/XcbReply.h"

namespace mirvo::platform::x11 {

std::string displayName() {
    const char* name = std::getenv("DISPLAY");
    return name && *name ? name : "(DISPLAY is not set)";
}

XcbConnection connectToDisplay(int& screenNumber) {
    // xcb hands back an error object rather than null: it must still be disconnected.
    XcbConnection c(xcb_connect(nullptr, &screenNumber));
    if (xcb_connection_has_error(c.get()))
        throw std::runtime_error("cannot open the X display " + displayName());
    return c;
}

const xcb_screen_t* screenOf(xcb_connection_t* c, int screenNumber) {
    auto it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && it.rem > 1; ++i) xcb_screen_next(&it);
    return it.data;
}

bool extensionPresent(xcb_connection_t* c, xcb_extension_t* extension) {
    const auto* data = xcb_get_extension_data(c, extension);
    return data && data->present;
}

std::optional<std::uint8_t> damageFirstEvent(xcb_connection_t* c) {
    if (!extensionPresent(c, &xcb_damage_id) ||
        !replyOf<xcb_damage_query_version_reply_t>(c, xcb_damage_query_version(c, 1, 1),
                                                   xcb_damage_query_version_reply))
        return std::nullopt;
    return xcb_get_extension_data(c, &xcb_damage_id)->first_event;
}

std::vector<xcb_atom_t> internAtoms(xcb_connection_t* c, const std::vector<const char*>& names) {
    std::vector<xcb_intern_atom_cookie_t> cookies;
    cookies.reserve(names.size());
    for (const char* name : names)
        cookies.push_back(xcb_intern_atom(c, 0, std::string_view(name).size(), name));
    std::vector<xcb_atom_t> atoms;
    atoms.reserve(names.size());
    for (auto cookie : cookies) {
        auto reply = replyOf<xcb_intern_atom_reply_t>(c, cookie, xcb_intern_atom_reply);
        atoms.push_back(reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE));
    }
    return atoms;
}

std::string hexId(std::uint32_t id) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", id);
    return text;
}

std::string wmClassName(const std::string& wmClass) {
    const std::size_t split = wmClass.find('\0');
    if (split == std::string::npos) return {};
    std::string name = wmClass.substr(split + 1);
    return name.substr(0, name.find('\0'));
}

PlaceQuestions askWindowPlace(xcb_connection_t* c, xcb_window_t window, xcb_window_t root) {
    return {xcb_get_window_attributes(c, window), xcb_get_geometry(c, window),
            xcb_translate_coordinates(c, window, root, 0, 0)};
}

std::optional<WindowPlace> windowPlace(xcb_connection_t* c, const PlaceQuestions& questions) {
    // Every answer is read, also after a missing one, so that none is left queued.
    auto attributes = replyOf<xcb_get_window_attributes_reply_t>(c, questions.attributes,
                                                                 xcb_get_window_attributes_reply);
    auto geometry =
        replyOf<xcb_get_geometry_reply_t>(c, questions.geometry, xcb_get_geometry_reply);
    auto origin = replyOf<xcb_translate_coordinates_reply_t>(c, questions.origin,
                                                             xcb_translate_coordinates_reply);
    if (!attributes || !geometry || !origin) return std::nullopt;
    return WindowPlace{{origin->dst_x, origin->dst_y, geometry->width, geometry->height},
                       attributes->map_state == XCB_MAP_STATE_VIEWABLE};
}

void requireComposite(xcb_connection_t* c) {
    if (!extensionPresent(c, &xcb_composite_id) ||
        !replyOf<xcb_composite_query_version_reply_t>(c, xcb_composite_query_version(c, 0, 4),
                                                      xcb_composite_query_version_reply))
        throw std::runtime_error("the X server has no Composite extension");
}

std::optional<WindowPixmap> nameWindowPixmap(xcb_connection_t* c, xcb_window_t window) {
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    xcb_generic_error_t* error =
        xcb_request_check(c, xcb_composite_name_window_pixmap_checked(c, window, pixmap));
    if (error) {
        std::free(error);
        return std::nullopt;
    }
    auto geometry =
        replyOf<xcb_get_geometry_reply_t>(c, xcb_get_geometry(c, pixmap), xcb_get_geometry_reply);
    if (!geometry) {
        xcb_free_pixmap(c, pixmap);
        return std::nullopt;
    }
    return WindowPixmap{pixmap, geometry->width, geometry->height, geometry->depth};
}

}  // namespace mirvo::platform::x11
