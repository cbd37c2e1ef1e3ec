#pragma once
// A plain X window for the X11 tests, on a connection of its own: filled with one colour (its
// background, repainted by the server), named and placed as the test says, destroyed when it
// goes.
#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>

#include "core/tests/WaitUntil.h"

namespace mirvo::testing {

class TestWindow {
  public:
    struct Options {
        int x = 100, y = 100, width = 320, height = 240;
        std::uint32_t colour = 0xff0000;         // 0xRRGGBB
        std::string title;                       // _NET_WM_NAME (UTF-8); empty: none
        std::string legacyTitle;                 // WM_NAME; empty: none
        const char* legacyTitleType = "STRING";  // WM_NAME's type, which says its encoding
        std::string wmClass;                     // "instance\0Class\0"; empty: none
        std::uint32_t pid = 0;                   // _NET_WM_PID; 0: none
        std::string type;                        // an atom for _NET_WM_WINDOW_TYPE; empty: none
    };

    explicit TestWindow(const Options& o) {
        m_c = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_c)) throw std::runtime_error("TestWindow: no display");
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        m_id = xcb_generate_id(m_c);
        const std::uint32_t values[] = {o.colour};
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_id, screen->root, std::int16_t(o.x),
                          std::int16_t(o.y), std::uint16_t(o.width), std::uint16_t(o.height), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL,
                          values);
        // The position is the user's, so that the window manager keeps it (its frame goes there).
        const std::uint32_t hints[18] = {1 | 2, std::uint32_t(o.x), std::uint32_t(o.y),
                                         std::uint32_t(o.width), std::uint32_t(o.height)};
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, m_id, XCB_ATOM_WM_NORMAL_HINTS,
                            XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
        if (!o.title.empty())
            setProperty("_NET_WM_NAME", atom("UTF8_STRING"), 8, o.title.size(), o.title.data());
        if (!o.legacyTitle.empty())
            xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, m_id, XCB_ATOM_WM_NAME,
                                atom(o.legacyTitleType), 8, o.legacyTitle.size(),
                                o.legacyTitle.data());
        if (!o.wmClass.empty())
            xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, m_id, XCB_ATOM_WM_CLASS,
                                XCB_ATOM_STRING, 8, o.wmClass.size(), o.wmClass.data());
        if (o.pid) setProperty("_NET_WM_PID", XCB_ATOM_CARDINAL, 32, 1, &o.pid);
        if (!o.type.empty()) {
            const xcb_atom_t type = atom(o.type.c_str());
            setProperty("_NET_WM_WINDOW_TYPE", XCB_ATOM_ATOM, 32, 1, &type);
        }
        xcb_map_window(m_c, m_id);
        xcb_flush(m_c);
    }
    ~TestWindow() {
        destroy();
        xcb_disconnect(m_c);
    }
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    std::uint32_t id() const { return m_id; }

    // Repaints the whole window in another colour.
    void fill(std::uint32_t colour) {
        xcb_change_window_attributes(m_c, m_id, XCB_CW_BACK_PIXEL, &colour);
        xcb_clear_area(m_c, 0, m_id, 0, 0, 0, 0);
        xcb_flush(m_c);
    }
    void moveTo(int x, int y) {
        const std::uint32_t values[] = {std::uint32_t(x), std::uint32_t(y)};
        xcb_configure_window(m_c, m_id, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
        xcb_flush(m_c);
    }
    void resize(int width, int height) {
        const std::uint32_t values[] = {std::uint32_t(width), std::uint32_t(height)};
        xcb_configure_window(m_c, m_id, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
        xcb_flush(m_c);
    }
    void map() {
        xcb_map_window(m_c, m_id);
        xcb_flush(m_c);
    }
    void unmap() {
        xcb_unmap_window(m_c, m_id);
        xcb_flush(m_c);
    }
    void destroy() {
        if (!m_id) return;
        xcb_destroy_window(m_c, m_id);
        xcb_flush(m_c);
        m_id = 0;
    }
    // Waits until the window manager has framed the window. A window mapped while the manager is
    // still starting can be missed by it; mapping it again hands it over.
    bool waitManaged(double seconds = 5) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        for (int round = 1;; ++round) {
            xcb_query_tree_reply_t* tree =
                xcb_query_tree_reply(m_c, xcb_query_tree(m_c, m_id), nullptr);
            const bool framed = tree && tree->parent != tree->root;
            std::free(tree);
            if (framed) return true;
            if (std::chrono::steady_clock::now() > end) return false;
            if (round % 30 == 0) {
                unmap();
                map();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    // Waits until the server has done everything asked so far.
    void sync() { std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr)); }

  private:
    xcb_atom_t atom(const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            m_c, xcb_intern_atom(m_c, 0, std::string(name).size(), name), nullptr);
        const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return a;
    }
    void setProperty(const char* name, xcb_atom_t type, std::uint8_t format, std::uint32_t count,
                     const void* data) {
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, m_id, atom(name), type, format, count,
                            data);
    }

    xcb_connection_t* m_c = nullptr;
    std::uint32_t m_id = 0;
};

}  // namespace mirvo::testing
