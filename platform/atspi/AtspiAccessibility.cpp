#include "AtspiAccessibility.h"

#include <atspi/atspi.h>
#include <xcb/xcb.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <utility>

#include "platform/x11/XcbReply.h"

namespace mirvo::platform {

namespace {

// ---- owners for the GLib and xcb objects a look-up touches --------------------------------------

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <class T>
using GRef = std::unique_ptr<T, GObjectUnref>;

struct GFree {
    void operator()(gpointer memory) const { g_free(memory); }
};
using GText = std::unique_ptr<gchar, GFree>;
using GRect = std::unique_ptr<AtspiRect, GFree>;

using x11::XcbReply;

// A GError slot handed to one call after another; whatever a call left is freed before the next.
class ErrorSlot {
  public:
    ErrorSlot() = default;
    ~ErrorSlot() { g_clear_error(&m_error); }
    ErrorSlot(const ErrorSlot&) = delete;
    ErrorSlot& operator=(const ErrorSlot&) = delete;

    GError** out() {
        g_clear_error(&m_error);
        return &m_error;
    }
    bool failed() const { return m_error != nullptr; }

  private:
    GError* m_error = nullptr;
};

// ---- the process's one connection to the accessibility bus --------------------------------------

// libatspi keeps its connection, its object cache and its application table in globals, and is
// not thread-safe; so every instance shares this state and takes its lock around each look-up.
// The connection is never closed: after atspi_exit libatspi keeps the applications it saw as
// dead entries keyed by bus name, so a second atspi_init would fail to reach them.
struct BusState {
    std::mutex mutex;
    bool ready = false;
    // The bus's messages (new and departed applications, cache updates) are dispatched here, on
    // the thread that holds the lock, never by whatever loop runs the default context.
    GMainContext* context = nullptr;
};

BusState& busState() {
    static BusState* state = new BusState;  // outlives every instance; libatspi's state does too
    return *state;
}

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name) {
    const XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, std::strlen(name), name), nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

bool hasProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property) {
    if (property == XCB_ATOM_NONE) return false;
    const XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0),
        nullptr));
    return reply && reply->type != XCB_ATOM_NONE;
}

// Called with the lock held. Without a bus address anywhere, libatspi would ask a session bus,
// and libdbus would autolaunch one that outlives us; without any bus libatspi aborts the process
// on the first call after a failed init, so a failed init is undone at once.
bool connectBus(BusState& state, xcb_connection_t* connection, xcb_window_t root) {
    if (state.ready) return true;
    const char* address = std::getenv("AT_SPI_BUS_ADDRESS");
    const bool known = (address && *address) || std::getenv("DBUS_SESSION_BUS_ADDRESS") ||
                       hasProperty(connection, root, internAtom(connection, "AT_SPI_BUS"));
    if (!known) return false;
    const int result = atspi_init();  // 1: someone else in the process connected already
    if (result != 0 && result != 1) {
        atspi_exit();
        return false;
    }
    atspi_set_timeout(2000, 5000);
    state.context = g_main_context_new();
    atspi_set_main_context(state.context);
    state.ready = true;
    return true;
}

// Handles what the bus sent since the last look-up, so that applications that came or went are
// known before the search.
void dispatchPending(GMainContext* context) {
    for (int i = 0; i < 10000 && g_main_context_iteration(context, FALSE); ++i) {
    }
}

// ---- the X side: which application's window is topmost at a point ------------------------------

struct TopLevel {
    xcb_window_t window = XCB_WINDOW_NONE;  // the window manager's frame, or the client itself
    PixelRect bounds;
    unsigned pid = 0;
};

std::optional<unsigned> windowPid(xcb_connection_t* connection, xcb_window_t window,
                                  xcb_atom_t pidAtom) {
    const XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1),
        nullptr));
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return std::nullopt;
    return *static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
}

// The process behind a top-level window: the client sets _NET_WM_PID on its own window, which a
// window manager wraps in a frame (sometimes two levels deep).
unsigned topLevelPid(xcb_connection_t* connection, xcb_window_t topLevel, xcb_atom_t pidAtom) {
    std::deque<std::pair<xcb_window_t, int>> queue{{topLevel, 0}};
    while (!queue.empty()) {
        const auto [window, depth] = queue.front();
        queue.pop_front();
        if (const auto pid = windowPid(connection, window, pidAtom)) return *pid;
        if (depth == 2) continue;
        const XcbReply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
        if (!tree) continue;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = xcb_query_tree_children_length(tree.get()) - 1; i >= 0; --i)
            queue.emplace_back(children[i], depth + 1);
    }
    return 0;
}

// ---- the accessibility side ---------------------------------------------------------------------

// Hidden notebook pages report INT_MIN positions, and some objects no size at all: such an
// element is not on the screen.
bool onScreen(const AtspiRect& r) {
    return r.x != INT_MIN && r.y != INT_MIN && r.width > 0 && r.height > 0;
}

bool contains(const AtspiRect& r, int x, int y) {
    return x >= r.x && y >= r.y && x - r.x < r.width && y - r.y < r.height;
}

std::optional<AtspiRect> screenExtents(AtspiAccessible* object) {
    const GRef<AtspiComponent> component(atspi_accessible_get_component(object));
    if (!component) return std::nullopt;
    ErrorSlot error;
    const GRect rect(
        atspi_component_get_extents(component.get(), ATSPI_COORD_TYPE_SCREEN, error.out()));
    if (error.failed() || !rect || !onScreen(*rect)) return std::nullopt;
    return *rect;
}

bool hasState(AtspiAccessible* object, AtspiStateType state) {
    const GRef<AtspiStateSet> states(atspi_accessible_get_state_set(object));
    return states && atspi_state_set_contains(states.get(), state);
}

std::string takeText(gchar* text) {
    const GText owner(text);
    return owner ? std::string(owner.get()) : std::string();
}

// The deepest element at (x, y) below `object`, which contains the point. Stops where the tree
// answers nothing, answers the same object again, or answers an element that is off the screen
// or elsewhere.
GRef<AtspiAccessible> descend(GRef<AtspiAccessible> object, AtspiRect& extents, int x, int y) {
    for (int depth = 0; depth < 64; ++depth) {
        const GRef<AtspiComponent> component(atspi_accessible_get_component(object.get()));
        if (!component) break;
        ErrorSlot error;
        GRef<AtspiAccessible> child(atspi_component_get_accessible_at_point(
            component.get(), x, y, ATSPI_COORD_TYPE_SCREEN, error.out()));
        if (error.failed() || !child || child.get() == object.get()) break;
        const std::optional<AtspiRect> childExtents = screenExtents(child.get());
        if (!childExtents || !contains(*childExtents, x, y)) break;
        object = std::move(child);
        extents = *childExtents;
    }
    return object;
}

// Some toolkits answer a point in a text view with the view's nameless viewport (a filler) rather
// than the text view; the click is in the text view, so that is the element.
GRef<AtspiAccessible> textViewOfViewport(GRef<AtspiAccessible> object, AtspiRect& extents, int x,
                                         int y) {
    ErrorSlot error;
    if (atspi_accessible_get_role(object.get(), error.out()) != ATSPI_ROLE_FILLER || error.failed())
        return object;
    const GText name(atspi_accessible_get_name(object.get(), error.out()));
    if (error.failed() || (name && *name)) return object;
    GRef<AtspiAccessible> parent(atspi_accessible_get_parent(object.get(), error.out()));
    if (error.failed() || !parent) return object;
    const GRef<AtspiText> text(atspi_accessible_get_text_iface(parent.get()));
    if (!text) return object;
    const std::optional<AtspiRect> parentExtents = screenExtents(parent.get());
    if (!parentExtents || !contains(*parentExtents, x, y)) return object;
    extents = *parentExtents;
    return parent;
}

// How far a window's extents are from the top-level window's: toolkits report either the frame
// or the client area, and the nearest tells two windows of one application apart.
long distance(const AtspiRect& r, const PixelRect& b) {
    return std::labs(static_cast<long>(r.x) - b.x) + std::labs(static_cast<long>(r.y) - b.y) +
           std::labs(static_cast<long>(r.width) - b.width) +
           std::labs(static_cast<long>(r.height) - b.height);
}

class AtspiAccessibility final : public Accessibility {
  public:
    AtspiAccessibility() = default;
    ~AtspiAccessibility() override {
        if (m_connection) xcb_disconnect(m_connection);
    }
    AtspiAccessibility(const AtspiAccessibility&) = delete;
    AtspiAccessibility& operator=(const AtspiAccessibility&) = delete;

    std::optional<AccessibleElement> elementAt(double x, double y) override {
        // The root window's coordinates are 16-bit.
        if (!(x >= 0 && x <= INT16_MAX && y >= 0 && y <= INT16_MAX)) return std::nullopt;
        if (!connectX()) return std::nullopt;
        const int px = static_cast<int>(std::floor(x));
        const int py = static_cast<int>(std::floor(y));
        const std::optional<TopLevel> top = topLevelAt(px, py);
        if (!top || top->pid == 0) return std::nullopt;

        BusState& state = busState();
        std::lock_guard lock(state.mutex);
        if (!connectBus(state, m_connection, m_root)) return std::nullopt;
        dispatchPending(state.context);
        return lookUp(state, *top, px, py);
    }

  private:
    bool connectX() {
        if (m_connection && !xcb_connection_has_error(m_connection)) return true;
        if (m_connection) xcb_disconnect(m_connection);
        int screenNumber = 0;
        m_connection = xcb_connect(nullptr, &screenNumber);
        if (xcb_connection_has_error(m_connection)) return false;
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
        for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
        if (!screens.rem) return false;
        m_root = screens.data->root;
        m_pidAtom = internAtom(m_connection, "_NET_WM_PID");
        return m_pidAtom != XCB_ATOM_NONE;
    }

    std::optional<TopLevel> topLevelAt(int x, int y) {
        const XcbReply<xcb_translate_coordinates_reply_t> hit(xcb_translate_coordinates_reply(
            m_connection,
            xcb_translate_coordinates(m_connection, m_root, m_root, static_cast<std::int16_t>(x),
                                      static_cast<std::int16_t>(y)),
            nullptr));
        if (!hit || hit->child == XCB_WINDOW_NONE) return std::nullopt;  // the bare root window
        TopLevel top;
        top.window = hit->child;
        const XcbReply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(
            m_connection, xcb_get_geometry(m_connection, top.window), nullptr));
        if (!geometry) return std::nullopt;
        top.bounds = {geometry->x, geometry->y, geometry->width + 2 * geometry->border_width,
                      geometry->height + 2 * geometry->border_width};
        top.pid = topLevelPid(m_connection, top.window, m_pidAtom);
        return top;
    }

    // Called with the bus lock held.
    static std::optional<AccessibleElement> lookUp(const BusState& state, const TopLevel& top,
                                                   int x, int y) {
        const GRef<AtspiAccessible> desktop(atspi_get_desktop(0));
        if (!desktop) return std::nullopt;
        ErrorSlot error;
        const int apps = atspi_accessible_get_child_count(desktop.get(), error.out());
        if (error.failed()) return std::nullopt;

        GRef<AtspiAccessible> best;
        AtspiRect bestExtents{};
        long bestDistance = LONG_MAX;
        for (int a = 0; a < apps; ++a) {
            const GRef<AtspiAccessible> app(
                atspi_accessible_get_child_at_index(desktop.get(), a, error.out()));
            if (error.failed() || !app) continue;
            keepOnOurContext(app.get(), state.context);
            const unsigned pid = atspi_accessible_get_process_id(app.get(), error.out());
            if (error.failed() || pid != top.pid) continue;
            const int windows = atspi_accessible_get_child_count(app.get(), error.out());
            if (error.failed()) continue;
            for (int w = 0; w < windows; ++w) {
                GRef<AtspiAccessible> window(
                    atspi_accessible_get_child_at_index(app.get(), w, error.out()));
                if (error.failed() || !window || !hasState(window.get(), ATSPI_STATE_SHOWING))
                    continue;
                const std::optional<AtspiRect> extents = screenExtents(window.get());
                if (!extents || !contains(*extents, x, y)) continue;
                const long d = distance(*extents, top.bounds);
                if (d < bestDistance) {
                    bestDistance = d;
                    bestExtents = *extents;
                    best = std::move(window);
                }
            }
        }
        if (!best) return std::nullopt;

        const GRef<AtspiAccessible> deepest =
            textViewOfViewport(descend(std::move(best), bestExtents, x, y), bestExtents, x, y);
        AccessibleElement element;
        element.role = takeText(atspi_accessible_get_role_name(deepest.get(), error.out()));
        if (error.failed()) element.role.clear();
        element.name = takeText(atspi_accessible_get_name(deepest.get(), error.out()));
        if (error.failed()) element.name.clear();
        element.extents = {bestExtents.x, bestExtents.y, bestExtents.width, bestExtents.height};
        element.multiLine = hasState(deepest.get(), ATSPI_STATE_MULTI_LINE);
        return element;
    }

    // libatspi gives an application that offers a direct connection its own connection, set up
    // on the default context; moving it to ours keeps its messages off other threads' loops.
    static void keepOnOurContext(AtspiAccessible* app, GMainContext* context) {
        const AtspiObject* object = ATSPI_OBJECT(app);
        if (object->app && object->app->bus)
            atspi_dbus_connection_setup_with_g_main(object->app->bus, context);
    }

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    xcb_atom_t m_pidAtom = XCB_ATOM_NONE;
};

}  // namespace

std::unique_ptr<Accessibility> makeAtspiAccessibility() {
    return std::make_unique<AtspiAccessibility>();
}

}  // namespace mirvo::platform
