#include "platform/x11/X11DisplayServer.h"

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <stdexcept>

#include "platform/x11/X11ClientWindows.h"
#include "platform/x11/XcbConnection.h"
#include "platform/x11/XcbReply.h"

namespace mirvo::platform {
namespace {

using x11::replyOf;
using x11::XcbReply;

class X11DisplayServer final : public DisplayServer {
  public:
    X11DisplayServer() {
        int screenNumber = 0;
        m_c = x11::connectToDisplay(screenNumber).release();
        const xcb_screen_t* screen = x11::screenOf(m_c, screenNumber);
        m_root = screen->root;
        m_rootWidth = screen->width_in_pixels;
        m_rootHeight = screen->height_in_pixels;

        const auto atoms = x11::internAtoms(m_c, {"_NET_WM_PID", "_NET_ACTIVE_WINDOW"});
        m_netWmPid = atoms[0];
        m_activeWindow = atoms[1];

        const auto* randr = xcb_get_extension_data(m_c, &xcb_randr_id);
        if (randr && randr->present) {
            auto version = replyOf<xcb_randr_query_version_reply_t>(
                m_c, xcb_randr_query_version(m_c, 1, 5), xcb_randr_query_version_reply);
            m_hasMonitors =
                version && (version->major_version > 1 ||
                            (version->major_version == 1 && version->minor_version >= 5));
        }
    }
    ~X11DisplayServer() override { xcb_disconnect(m_c); }
    X11DisplayServer(const X11DisplayServer&) = delete;
    X11DisplayServer& operator=(const X11DisplayServer&) = delete;

    std::vector<DisplayInfo> displays() override {
        std::lock_guard lock(m_mutex);
        std::vector<DisplayInfo> result;
        if (m_hasMonitors) result = monitors();
        if (result.empty() && !xcb_connection_has_error(m_c))
            result.push_back({m_root, {0, 0, m_rootWidth, m_rootHeight}, true});
        return result;
    }

    std::vector<WindowInfo> windows() override {
        std::lock_guard lock(m_mutex);
        const ClientWindows clients = readClientWindows(m_c, m_root);
        std::vector<WindowInfo> result;
        // The client list runs top first; this list bottom to top.
        for (auto w = clients.windows.rbegin(); w != clients.windows.rend(); ++w) {
            if (!w->viewable) continue;
            result.push_back({w->id, !w->netWmName.empty() ? w->netWmName : w->wmName,
                              appNameFrom(w->wmClass, w->pid), w->bounds});
        }
        return result;
    }

    std::optional<PixelRect> windowBounds(std::uint32_t window) override {
        std::lock_guard lock(m_mutex);
        const auto place = x11::windowPlace(m_c, x11::askWindowPlace(m_c, window, m_root));
        if (!place || !place->viewable) return std::nullopt;
        return place->bounds;
    }

    std::vector<std::uint32_t> windowsAt(int x, int y) override {
        std::lock_guard lock(m_mutex);
        std::vector<std::uint32_t> path;
        // Each step finds the child of the last window that holds the point, down to a leaf.
        for (xcb_window_t window = m_root;;) {
            const auto step = replyOf<xcb_translate_coordinates_reply_t>(
                m_c,
                xcb_translate_coordinates(m_c, m_root, window, static_cast<std::int16_t>(x),
                                          static_cast<std::int16_t>(y)),
                xcb_translate_coordinates_reply);
            if (!step || step->child == XCB_WINDOW_NONE) break;
            window = step->child;
            path.push_back(window);
        }
        return path;
    }

    std::optional<std::string> activeApplicationName() override {
        std::lock_guard lock(m_mutex);
        std::vector<xcb_window_t> active = windowList(m_root, m_activeWindow);
        if (active.empty() || active.front() == XCB_WINDOW_NONE) return std::nullopt;
        const xcb_window_t id = active.front();
        auto wmClass = requestProperty(id, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
        auto pid = requestProperty(id, m_netWmPid, XCB_ATOM_CARDINAL);
        const std::string pidBytes = propertyText(pid);
        std::optional<std::uint32_t> pidValue;
        if (pidBytes.size() >= sizeof(std::uint32_t)) {
            std::uint32_t value = 0;
            std::copy_n(pidBytes.data(), sizeof value, reinterpret_cast<char*>(&value));
            pidValue = value;
        }
        std::string name = appNameFrom(x11::wmClassName(propertyText(wmClass)), pidValue);
        if (name.empty()) return std::nullopt;
        return name;
    }

    std::optional<PointerPosition> pointerPosition() override {
        std::lock_guard lock(m_mutex);
        auto reply = replyOf<xcb_query_pointer_reply_t>(m_c, xcb_query_pointer(m_c, m_root),
                                                        xcb_query_pointer_reply);
        if (!reply) return std::nullopt;
        return PointerPosition{double(reply->root_x), double(reply->root_y)};
    }

  private:
    std::vector<DisplayInfo> monitors() {
        auto reply = replyOf<xcb_randr_get_monitors_reply_t>(
            m_c, xcb_randr_get_monitors(m_c, m_root, 1), xcb_randr_get_monitors_reply);
        if (!reply) return {};
        std::vector<DisplayInfo> result;
        std::vector<std::vector<std::uint32_t>> outputs;
        for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem;
             xcb_randr_monitor_info_next(&it)) {
            const xcb_randr_monitor_info_t* m = it.data;
            const xcb_randr_output_t* first = xcb_randr_monitor_info_outputs(m);
            const int count = xcb_randr_monitor_info_outputs_length(m);
            DisplayInfo info;
            info.id = count > 0 ? first[0] : m->name;
            info.bounds = {m->x, m->y, m->width, m->height};
            info.primary = m->primary != 0;
            result.push_back(info);
            outputs.emplace_back(first, first + count);
        }
        if (result.empty() ||
            std::any_of(result.begin(), result.end(), [](auto& d) { return d.primary; }))
            return result;

        // No monitor says it is primary: the primary output's monitor, else the one at the
        // origin, else the first, so that there is always exactly one main display.
        std::size_t chosen = result.size();
        auto primary = replyOf<xcb_randr_get_output_primary_reply_t>(
            m_c, xcb_randr_get_output_primary(m_c, m_root), xcb_randr_get_output_primary_reply);
        for (std::size_t i = 0; primary && primary->output && i < outputs.size(); ++i)
            if (std::find(outputs[i].begin(), outputs[i].end(), primary->output) !=
                outputs[i].end())
                chosen = std::min(chosen, i);
        for (std::size_t i = 0; chosen == result.size() && i < result.size(); ++i)
            if (result[i].bounds.x == 0 && result[i].bounds.y == 0) chosen = i;
        if (chosen == result.size()) chosen = 0;
        result[chosen].primary = true;
        return result;
    }

    xcb_get_property_cookie_t requestProperty(xcb_window_t window, xcb_atom_t property,
                                              xcb_atom_t type) {
        return x11::requestProperty(m_c, window, property, type);
    }
    std::string propertyText(xcb_get_property_cookie_t cookie) {
        return x11::propertyBytes(m_c, cookie);
    }
    std::vector<xcb_window_t> windowList(xcb_window_t window, xcb_atom_t property) {
        return x11::windowList(m_c, window, property);
    }

    // The class part of WM_CLASS names the application; without it, the name of the process
    // behind _NET_WM_PID.
    static std::string appNameFrom(const std::string& wmClass, std::optional<std::uint32_t> pid) {
        if (!wmClass.empty() || !pid) return wmClass;
        std::ifstream comm("/proc/" + std::to_string(*pid) + "/comm");
        std::string name;
        std::getline(comm, name);
        return name;
    }

    std::mutex m_mutex;
    xcb_connection_t* m_c = nullptr;
    xcb_window_t m_root = 0;
    int m_rootWidth = 0, m_rootHeight = 0;
    bool m_hasMonitors = false;
    xcb_atom_t m_netWmPid = 0, m_activeWindow = 0;
};

}  // namespace

std::unique_ptr<DisplayServer> connectX11DisplayServer() {
    return std::make_unique<X11DisplayServer>();
}

WindowIdRange windowIdRangeOf(void* connection) {
    auto* c = static_cast<xcb_connection_t*>(connection);
    if (!c || xcb_connection_has_error(c)) return {};
    const xcb_setup_t* setup = xcb_get_setup(c);
    return {setup->resource_id_base, setup->resource_id_mask};
}

}  // namespace mirvo::platform
