#include "platform/x11/X11ClientWindows.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "platform/x11/XcbConnection.h"
#include "platform/x11/XcbReply.h"

namespace mirvo::platform {

using x11::replyOf;

namespace {

// The 32-bit items of a property (atoms, cardinals), empty when it is missing.
std::vector<std::uint32_t> items(xcb_connection_t* c, xcb_get_property_cookie_t cookie) {
    const std::string bytes = x11::propertyBytes(c, cookie);
    std::vector<std::uint32_t> values(bytes.size() / 4);
    if (!values.empty()) std::memcpy(values.data(), bytes.data(), values.size() * 4);
    return values;
}

std::optional<std::uint32_t> firstItem(xcb_connection_t* c, xcb_get_property_cookie_t cookie) {
    const auto values = items(c, cookie);
    if (values.empty()) return std::nullopt;
    return values.front();
}

// WM_NAME in UTF-8. Its type says the encoding: STRING is Latin-1; anything else (UTF8_STRING,
// or the ASCII that most COMPOUND_TEXT titles are) is taken as it is.
std::string legacyName(xcb_connection_t* c, xcb_get_property_cookie_t cookie) {
    auto reply = replyOf<xcb_get_property_reply_t>(c, cookie, xcb_get_property_reply);
    if (!reply || reply->type == XCB_ATOM_NONE) return {};
    const auto* data = static_cast<const unsigned char*>(xcb_get_property_value(reply.get()));
    const int length = xcb_get_property_value_length(reply.get());
    if (reply->type != XCB_ATOM_STRING) return std::string(data, data + length);
    std::string text;
    for (int i = 0; i < length; ++i) {
        const unsigned char ch = data[i];
        if (ch < 0x80) {
            text += char(ch);
        } else {
            text += char(0xc0 | (ch >> 6));
            text += char(0x80 | (ch & 0x3f));
        }
    }
    return text;
}

}  // namespace

ClientWindows readClientWindows() {
    int screenNumber = 0;
    const x11::XcbConnection connection = x11::connectToDisplay(screenNumber);
    return readClientWindows(connection.get(), x11::screenOf(connection.get(), screenNumber)->root);
}

ClientWindows readClientWindows(void* connection, std::uint32_t root) {
    auto* c = static_cast<xcb_connection_t*>(connection);
    enum { stacking, clientList, netWmName, utf8, pid, type, state, hidden, desktop, current };
    const auto atom =
        x11::internAtoms(c, {"_NET_CLIENT_LIST_STACKING", "_NET_CLIENT_LIST", "_NET_WM_NAME",
                             "UTF8_STRING", "_NET_WM_PID", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE",
                             "_NET_WM_STATE_HIDDEN", "_NET_WM_DESKTOP", "_NET_CURRENT_DESKTOP"});

    ClientWindows result;
    std::vector<xcb_window_t> ids = x11::windowList(c, root, atom[stacking]);
    if (ids.empty()) ids = x11::windowList(c, root, atom[clientList]);
    std::reverse(ids.begin(), ids.end());  // the stacking list runs bottom to top
    auto currentCookie = x11::requestProperty(c, root, atom[current], XCB_ATOM_CARDINAL);

    // Every question about every window goes out before any answer is read: a few round trips
    // for the whole list.
    struct Pending {
        x11::PlaceQuestions place;
        xcb_get_property_cookie_t netName, name, wmClass, pid, types, states, desktop;
    };
    std::vector<Pending> pending;
    pending.reserve(ids.size());
    for (xcb_window_t id : ids)
        pending.push_back({x11::askWindowPlace(c, id, root),
                           x11::requestProperty(c, id, atom[netWmName], atom[utf8]),
                           x11::requestProperty(c, id, XCB_ATOM_WM_NAME, XCB_ATOM_ANY),
                           x11::requestProperty(c, id, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING),
                           x11::requestProperty(c, id, atom[pid], XCB_ATOM_CARDINAL),
                           x11::requestProperty(c, id, atom[type], XCB_ATOM_ATOM),
                           x11::requestProperty(c, id, atom[state], XCB_ATOM_ATOM),
                           x11::requestProperty(c, id, atom[desktop], XCB_ATOM_CARDINAL)});
    result.currentDesktop = firstItem(c, currentCookie);

    std::vector<std::vector<xcb_atom_t>> typeAtoms;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const Pending& p = pending[i];
        const auto place = x11::windowPlace(c, p.place);
        ClientWindow w;
        w.id = ids[i];
        w.netWmName = x11::propertyBytes(c, p.netName);
        w.wmName = legacyName(c, p.name);
        w.wmClass = x11::wmClassName(x11::propertyBytes(c, p.wmClass));
        w.pid = firstItem(c, p.pid);
        auto types = items(c, p.types);
        const auto states = items(c, p.states);
        w.hidden = std::find(states.begin(), states.end(), atom[hidden]) != states.end();
        w.desktop = firstItem(c, p.desktop);
        if (!place) continue;  // gone meanwhile
        w.bounds = place->bounds;
        w.viewable = place->viewable;
        result.windows.push_back(std::move(w));
        typeAtoms.push_back(std::move(types));
    }

    // The type atoms' names, each asked once.
    std::map<xcb_atom_t, xcb_get_atom_name_cookie_t> nameCookies;
    for (const auto& list : typeAtoms)
        for (xcb_atom_t a : list)
            if (!nameCookies.count(a)) nameCookies.emplace(a, xcb_get_atom_name(c, a));
    std::map<xcb_atom_t, std::string> names;
    for (auto [a, cookie] : nameCookies) {
        auto reply = replyOf<xcb_get_atom_name_reply_t>(c, cookie, xcb_get_atom_name_reply);
        if (reply)
            names[a] = std::string(xcb_get_atom_name_name(reply.get()),
                                   std::size_t(xcb_get_atom_name_name_length(reply.get())));
    }
    for (std::size_t i = 0; i < result.windows.size(); ++i)
        for (xcb_atom_t a : typeAtoms[i])
            if (auto it = names.find(a); it != names.end())
                result.windows[i].types.push_back(it->second);
    return result;
}

}  // namespace mirvo::platform
