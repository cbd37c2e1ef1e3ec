#include "platform/x11/X11ClientWindows.h"

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>
#include <xcb/xcb_icccm.h>

#include <QByteArrayView>
#include <QString>
#include <algorithm>
#include <map>

#include "platform/x11/XcbConnection.h"
#include "platform/x11/XcbReply.h"

namespace mirvo::platform {

using x11::replyOf;

namespace {

// The EWMH atoms of a connection, asked for in one round trip.
class EwmhAtoms {
  public:
    explicit EwmhAtoms(xcb_connection_t* c)
        : m_ok(xcb_ewmh_init_atoms_replies(&m_ewmh, xcb_ewmh_init_atoms(c, &m_ewmh), nullptr)) {}
    ~EwmhAtoms() {
        // A failed start cleans up after itself.
        if (m_ok) xcb_ewmh_connection_wipe(&m_ewmh);
    }
    EwmhAtoms(const EwmhAtoms&) = delete;
    EwmhAtoms& operator=(const EwmhAtoms&) = delete;

    bool ok() const { return m_ok; }
    xcb_ewmh_connection_t* get() { return &m_ewmh; }
    // The number of the screen whose root window is `root`; the first when none is.
    int screenOf(xcb_window_t root) const {
        for (int i = 0; i < m_ewmh.nb_screens; ++i)
            if (m_ewmh.screens[i]->root == root) return i;
        return 0;
    }

  private:
    xcb_ewmh_connection_t m_ewmh{};
    bool m_ok = false;
};

// A CARDINAL property's first value; absent when it is missing (or the window has gone).
template <class ReplyFn>
std::optional<std::uint32_t> cardinal(xcb_ewmh_connection_t* ewmh, xcb_get_property_cookie_t cookie,
                                      ReplyFn reply) {
    std::uint32_t value = 0;
    if (!reply(ewmh, cookie, &value, nullptr)) return std::nullopt;
    return value;
}

std::vector<xcb_window_t> windows(xcb_ewmh_connection_t* ewmh, xcb_get_property_cookie_t cookie) {
    xcb_ewmh_get_windows_reply_t list;
    if (!xcb_ewmh_get_windows_reply(ewmh, cookie, &list, nullptr)) return {};
    std::vector<xcb_window_t> ids(list.windows, list.windows + list.windows_len);
    xcb_ewmh_get_windows_reply_wipe(&list);
    return ids;
}

template <class ReplyFn>
std::vector<xcb_atom_t> atoms(xcb_ewmh_connection_t* ewmh, xcb_get_property_cookie_t cookie,
                              ReplyFn reply) {
    xcb_ewmh_get_atoms_reply_t list;
    if (!reply(ewmh, cookie, &list, nullptr)) return {};
    std::vector<xcb_atom_t> values(list.atoms, list.atoms + list.atoms_len);
    xcb_ewmh_get_atoms_reply_wipe(&list);
    return values;
}

std::string netWmName(xcb_ewmh_connection_t* ewmh, xcb_get_property_cookie_t cookie) {
    xcb_ewmh_get_utf8_strings_reply_t name;
    if (!xcb_ewmh_get_wm_name_reply(ewmh, cookie, &name, nullptr)) return {};
    std::string text(name.strings, name.strings_len);
    xcb_ewmh_get_utf8_strings_reply_wipe(&name);
    return text;
}

// WM_NAME in UTF-8. Its type says the encoding: STRING is Latin-1; anything else (UTF8_STRING,
// or the ASCII that most COMPOUND_TEXT titles are) is taken as it is.
std::string legacyName(xcb_connection_t* c, xcb_get_property_cookie_t cookie) {
    xcb_icccm_get_text_property_reply_t name;
    if (!xcb_icccm_get_wm_name_reply(c, cookie, &name, nullptr)) return {};
    const QByteArrayView bytes(name.name, name.name_len);
    std::string text = name.encoding == XCB_ATOM_STRING ? QString::fromLatin1(bytes).toStdString()
                                                        : std::string(bytes.begin(), bytes.end());
    xcb_icccm_get_text_property_reply_wipe(&name);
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
    EwmhAtoms atomsOf(c);
    if (!atomsOf.ok()) return {};
    xcb_ewmh_connection_t* ewmh = atomsOf.get();
    const int screen = atomsOf.screenOf(root);

    ClientWindows result;
    std::vector<xcb_window_t> ids = windows(ewmh, xcb_ewmh_get_client_list_stacking(ewmh, screen));
    if (ids.empty()) ids = windows(ewmh, xcb_ewmh_get_client_list(ewmh, screen));
    std::reverse(ids.begin(), ids.end());  // the stacking list runs bottom to top
    auto currentCookie = xcb_ewmh_get_current_desktop(ewmh, screen);

    // Every question about every window goes out before any answer is read: a few round trips
    // for the whole list.
    struct Pending {
        x11::PlaceQuestions place;
        xcb_get_property_cookie_t netName, name, wmClass, pid, types, states, desktop;
    };
    std::vector<Pending> pending;
    pending.reserve(ids.size());
    for (xcb_window_t id : ids)
        // WM_CLASS is read by hand: the library's reading runs past a value that lacks its
        // closing zero.
        pending.push_back({x11::askWindowPlace(c, id, root), xcb_ewmh_get_wm_name(ewmh, id),
                           xcb_icccm_get_wm_name(c, id),
                           x11::requestProperty(c, id, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING),
                           xcb_ewmh_get_wm_pid(ewmh, id), xcb_ewmh_get_wm_window_type(ewmh, id),
                           xcb_ewmh_get_wm_state(ewmh, id), xcb_ewmh_get_wm_desktop(ewmh, id)});
    result.currentDesktop = cardinal(ewmh, currentCookie, xcb_ewmh_get_current_desktop_reply);

    std::vector<std::vector<xcb_atom_t>> typeAtoms;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const Pending& p = pending[i];
        const auto place = x11::windowPlace(c, p.place);
        ClientWindow w;
        w.id = ids[i];
        w.netWmName = netWmName(ewmh, p.netName);
        w.wmName = legacyName(c, p.name);
        w.wmClass = x11::wmClassName(x11::propertyBytes(c, p.wmClass));
        w.pid = cardinal(ewmh, p.pid, xcb_ewmh_get_wm_pid_reply);
        auto types = atoms(ewmh, p.types, xcb_ewmh_get_wm_window_type_reply);
        const auto states = atoms(ewmh, p.states, xcb_ewmh_get_wm_state_reply);
        w.hidden =
            std::find(states.begin(), states.end(), ewmh->_NET_WM_STATE_HIDDEN) != states.end();
        w.desktop = cardinal(ewmh, p.desktop, xcb_ewmh_get_wm_desktop_reply);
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
