#include "platform/x11/X11ScreenStream.h"

#include <xcb/composite.h>
#include <xcb/damage.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/HostClock.h"
#include "platform/ScaleBilinear.h"
#include "platform/x11/ShmSegment.h"
#include "platform/x11/XcbConnection.h"
#include "platform/x11/XcbReply.h"

namespace mirvo::platform {
namespace {

using x11::extensionPresent;
using x11::replyOf;
using x11::XcbReply;

// The X side of one stream: the connection, the source and its damage tracking, the segment and
// the scaled picture. Built on start's thread (so that failures reach its caller), then used only
// by the stream's thread.
class Grabber {
  public:
    explicit Grabber(const ScreenStreamConfig& config) : m_config(config) {
        if (config.width <= 0 || config.height <= 0)
            throw std::runtime_error("the picture size " + std::to_string(config.width) + "x" +
                                     std::to_string(config.height) + " is empty");
        if (!(config.fps > 0)) throw std::runtime_error("the frame rate must be above zero");
        int screenNumber = 0;
        m_c = x11::connectToDisplay(screenNumber).release();
        m_shm = std::make_unique<x11::ShmSegment>(m_c);
        try {
            setUp(screenNumber);
        } catch (...) {
            tearDown();
            throw;
        }
    }
    ~Grabber() { tearDown(); }
    Grabber(const Grabber&) = delete;
    Grabber& operator=(const Grabber&) = delete;

    // Reads what the server reported since the last call. False when the stream has ended, with
    // the reason in `reason`.
    bool takeEvents(std::string& reason) {
        // A server busy with a client that draws puts off writing our damage events, often past
        // the tick that should have grabbed the change (one tick in twenty at 1080p60): with no
        // change reported yet, a round trip brings whatever it holds for us, since the server
        // writes events ahead of the reply that follows them.
        if (m_damage && !m_damaged)
            free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
        while (XcbReply<xcb_generic_event_t> event{xcb_poll_for_event(m_c)}) {
            const std::uint8_t type = event->response_type & 0x7f;
            if (m_damageEvent && type == m_damageEvent) {
                m_damaged = true;
            } else if (type == XCB_CONFIGURE_NOTIFY && m_window) {
                const auto* e = reinterpret_cast<xcb_configure_notify_event_t*>(event.get());
                if (e->window == m_window && (e->width != m_width || e->height != m_height))
                    m_renamePixmap = true;
            } else if (type == XCB_MAP_NOTIFY && m_window) {
                // Mapping a window again gives it a new backing pixmap.
                if (reinterpret_cast<xcb_map_notify_event_t*>(event.get())->window == m_window)
                    m_renamePixmap = true;
            } else if (type == XCB_DESTROY_NOTIFY && m_window) {
                if (reinterpret_cast<xcb_destroy_notify_event_t*>(event.get())->window ==
                    m_window) {
                    m_window = 0;  // gone: nothing of it is left to release
                    m_damage = 0;
                    reason = "the window was closed";
                    return false;
                }
            }
        }
        if (xcb_connection_has_error(m_c)) {
            reason = "the connection to the X server was lost";
            return false;
        }
        return true;
    }

    // Whether the source changed since the last grab; clears the damage so that the next change
    // is reported again.
    bool changed() {
        if (!m_damage) return true;
        if (!m_damaged) return false;
        m_damaged = false;
        if (!m_parts) {
            xcb_damage_subtract(m_c, m_damage, XCB_NONE, XCB_NONE);
            return true;
        }
        // The root reports changes anywhere on it: only those inside the area count.
        xcb_damage_subtract(m_c, m_damage, XCB_NONE, m_parts);
        auto region = replyOf<xcb_xfixes_fetch_region_reply_t>(
            m_c, xcb_xfixes_fetch_region(m_c, m_parts), xcb_xfixes_fetch_region_reply);
        if (!region) return true;
        const xcb_rectangle_t* r = xcb_xfixes_fetch_region_rectangles(region.get());
        const int count = xcb_xfixes_fetch_region_rectangles_length(region.get());
        const PixelRect& s = m_config.source;
        for (int i = 0; i < count; ++i)
            if (r[i].x < s.x + s.width && s.x < r[i].x + r[i].width && r[i].y < s.y + s.height &&
                s.y < r[i].y + r[i].height)
                return true;
        return false;
    }

    // Grabs one picture. Absent when there is none to deliver now; then `reason` is set when the
    // stream has ended.
    std::optional<ScreenFrame> grab(std::string& reason) {
        if (m_renamePixmap && !namePixmap()) return unlessGone(reason);
        const double hostTime = hostTimeSeconds();
        const int x = m_window ? 0 : m_config.source.x, y = m_window ? 0 : m_config.source.y;
        xcb_generic_error_t* error = nullptr;
        XcbReply<xcb_shm_get_image_reply_t> reply(xcb_shm_get_image_reply(
            m_c,
            xcb_shm_get_image(m_c, m_drawable, std::int16_t(x), std::int16_t(y),
                              std::uint16_t(m_width), std::uint16_t(m_height), ~0u,
                              XCB_IMAGE_FORMAT_Z_PIXMAP, m_shm->seg(), 0),
            &error));
        std::free(error);
        if (!reply) {
            if (xcb_connection_has_error(m_c)) {
                reason = "the connection to the X server was lost";
                return std::nullopt;
            }
            if (!m_window) {
                reason = "the screen grab failed";
                return std::nullopt;
            }
            m_renamePixmap = true;  // unmapped or resized meanwhile: name it again next time
            return unlessGone(reason);
        }

        ScreenFrame frame;
        frame.hostTime = hostTime;
        frame.width = m_config.width;
        frame.height = m_config.height;
        frame.bytesPerLine = m_config.width * 4;
        if (m_width == m_config.width && m_height == m_config.height) {
            frame.pixels = m_shm->data();
            return frame;
        }
        const double sx = double(m_config.width) / m_width, sy = double(m_config.height) / m_height;
        scaleBilinear(m_shm->data(), std::ptrdiff_t(m_width) * 4, m_width, m_height,
                      m_scaled.data(), frame.bytesPerLine, m_config.width, m_config.height,
                      {sx, sy, 0.5 * (sx - 1), 0.5 * (sy - 1)});
        frame.pixels = m_scaled.data();
        return frame;
    }

  private:
    void setUp(int screenNumber) {
        const xcb_screen_t* screen = x11::screenOf(m_c, screenNumber);

        x11::requireShm(m_c);
        const bool hasFixes =
            extensionPresent(m_c, &xcb_xfixes_id) &&
            replyOf<xcb_xfixes_query_version_reply_t>(m_c, xcb_xfixes_query_version(m_c, 2, 0),
                                                      xcb_xfixes_query_version_reply);
        const auto damageEvent = hasFixes ? x11::damageFirstEvent(m_c) : std::nullopt;

        if (m_config.window) {
            setUpWindow(*m_config.window);
        } else {
            const PixelRect& s = m_config.source;
            if (s.width <= 0 || s.height <= 0 || s.x < 0 || s.y < 0 ||
                s.x + s.width > screen->width_in_pixels ||
                s.y + s.height > screen->height_in_pixels)
                throw std::runtime_error("the area " + std::to_string(s.width) + "x" +
                                         std::to_string(s.height) + "+" + std::to_string(s.x) +
                                         "+" + std::to_string(s.y) + " is not within the screen (" +
                                         std::to_string(screen->width_in_pixels) + "x" +
                                         std::to_string(screen->height_in_pixels) + ")");
            m_drawable = screen->root;
            m_width = s.width;
            m_height = s.height;
            m_shm->reserve(std::size_t(m_width) * m_height * 4);
        }
        m_scaled.resize(std::size_t(m_config.width) * m_config.height * 4);

        if (damageEvent) {
            m_damage = xcb_generate_id(m_c);
            xcb_damage_create(m_c, m_damage, m_window ? m_window : screen->root,
                              XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
            // A new damage object starts with the whole drawable damaged; the first picture is
            // grabbed anyway, so only changes after it count.
            xcb_damage_subtract(m_c, m_damage, XCB_NONE, XCB_NONE);
            m_damageEvent = *damageEvent + XCB_DAMAGE_NOTIFY;
            if (!m_window &&
                (m_width != screen->width_in_pixels || m_height != screen->height_in_pixels)) {
                m_parts = xcb_generate_id(m_c);
                xcb_xfixes_create_region(m_c, m_parts, 0, nullptr);
            }
        }
        xcb_flush(m_c);
    }

    void setUpWindow(xcb_window_t window) {
        x11::requireComposite(m_c);
        auto attributes = replyOf<xcb_get_window_attributes_reply_t>(
            m_c, xcb_get_window_attributes(m_c, window), xcb_get_window_attributes_reply);
        if (!attributes)
            throw std::runtime_error("window " + x11::hexId(window) + " does not exist");
        if (attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            throw std::runtime_error("window " + x11::hexId(window) + " is not on screen");
        // Watch for resizes and for the end before anything else, so that neither slips by.
        const std::uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_c, window, XCB_CW_EVENT_MASK, &mask);
        xcb_composite_redirect_window(m_c, window, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
        m_window = window;
        if (!namePixmap()) {
            if (!windowExists()) m_window = 0;
            throw std::runtime_error("window " + x11::hexId(window) + " cannot be grabbed");
        }
    }

    // Names the window's current backing pixmap (a new one after each resize) and makes room for
    // grabs of its size.
    bool namePixmap() {
        if (m_pixmap) xcb_free_pixmap(m_c, m_pixmap);
        m_pixmap = 0;
        const auto named = x11::nameWindowPixmap(m_c, m_window);
        if (!named) return false;
        m_pixmap = named->pixmap;
        m_drawable = m_pixmap;
        m_width = named->width;
        m_height = named->height;
        m_shm->reserve(std::size_t(m_width) * m_height * 4);
        m_renamePixmap = false;
        return true;
    }

    bool windowExists() {
        return replyOf<xcb_get_window_attributes_reply_t>(
                   m_c, xcb_get_window_attributes(m_c, m_window),
                   xcb_get_window_attributes_reply) != nullptr;
    }

    std::optional<ScreenFrame> unlessGone(std::string& reason) {
        if (xcb_connection_has_error(m_c))
            reason = "the connection to the X server was lost";
        else if (!windowExists())
            reason = "the window was closed";
        return std::nullopt;
    }

    void tearDown() {
        if (!m_c) return;
        if (!xcb_connection_has_error(m_c)) {
            if (m_parts) xcb_xfixes_destroy_region(m_c, m_parts);
            if (m_damage) xcb_damage_destroy(m_c, m_damage);
            if (m_pixmap) xcb_free_pixmap(m_c, m_pixmap);
            if (m_window)
                xcb_composite_unredirect_window(m_c, m_window, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
        }
        m_shm.reset();
        // Errors of these last requests (the window may have gone meanwhile) wait unread in the
        // queue and go with the connection.
        xcb_disconnect(m_c);
        m_c = nullptr;
    }

    ScreenStreamConfig m_config;
    xcb_connection_t* m_c = nullptr;
    std::unique_ptr<x11::ShmSegment> m_shm;
    std::vector<std::uint8_t> m_scaled;
    xcb_drawable_t m_drawable = 0;
    xcb_window_t m_window = 0;
    xcb_pixmap_t m_pixmap = 0;
    int m_width = 0, m_height = 0;  // of the grabbed source
    bool m_renamePixmap = false;
    xcb_damage_damage_t m_damage = 0;
    xcb_xfixes_region_t m_parts = 0;
    std::uint8_t m_damageEvent = 0;
    bool m_damaged = false;
};

class X11ScreenStream final : public ScreenStream {
  public:
    X11ScreenStream() = default;
    ~X11ScreenStream() override { X11ScreenStream::stop(); }
    X11ScreenStream(const X11ScreenStream&) = delete;
    X11ScreenStream& operator=(const X11ScreenStream&) = delete;

    void start(const ScreenStreamConfig& config, FrameHandler onFrame,
               StopHandler onStopped) override {
        stop();
        m_grabber = std::make_unique<Grabber>(config);
        m_onFrame = std::move(onFrame);
        m_onStopped = std::move(onStopped);
        m_stopping = false;
        m_stoppedFromHandler = false;
        m_thread = std::thread([this, fps = config.fps] { run(fps); });
    }

    void stop() override {
        const bool fromHandler = m_thread.get_id() == std::this_thread::get_id();
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
            m_stoppedFromHandler = m_stoppedFromHandler || fromHandler;
        }
        m_wake.notify_all();
        if (m_thread.joinable()) {
            if (fromHandler) return;
            m_thread.join();
        }
        m_grabber.reset();
        m_onFrame = nullptr;
        m_onStopped = nullptr;
    }

  private:
    void run(double fps) {
        using Clock = std::chrono::steady_clock;  // CLOCK_MONOTONIC
        const auto period =
            std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps));
        // The server's first grab into the segment maps each of its pages, which took it a quarter
        // of a second for a 1920x1080 screen on a busy machine: that grab is made and thrown away
        // before the first picture, so that the pictures do not start with a gap.
        {
            std::string ignored;
            m_grabber->grab(ignored);
        }
        auto deadline = Clock::now();
        bool first = true;
        Clock::time_point delivered;
        std::string reason;
        std::unique_lock lock(m_mutex);
        for (;;) {
            if (m_wake.wait_until(lock, deadline, [this] { return m_stopping; })) {
                // A still screen gives no pictures, so its stream would seem to end at its last
                // change: the stop takes one more picture, unless that would come faster than
                // asked or the handler itself stopped the stream.
                const bool last =
                    !first && !m_stoppedFromHandler && Clock::now() - delivered >= period;
                lock.unlock();
                if (last && m_grabber->takeEvents(reason))
                    if (auto frame = m_grabber->grab(reason))
                        if (m_onFrame) m_onFrame(*frame);
                return;
            }
            lock.unlock();
            bool ended = !m_grabber->takeEvents(reason);
            // Asked before the first grab too, so that what it shows is not reported again.
            if (!ended && (m_grabber->changed() || first)) {
                if (auto frame = m_grabber->grab(reason)) {
                    first = false;
                    delivered = Clock::now();
                    if (m_onFrame) m_onFrame(*frame);
                }
                ended = !reason.empty();
            }
            lock.lock();
            if (ended) break;
            // The next deadline on the fixed grid: a late grab skips the deadlines it missed.
            deadline += period;
            const auto now = Clock::now();
            if (deadline <= now) deadline += period * ((now - deadline) / period + 1);
        }
        if (m_stopping) return;
        lock.unlock();
        if (m_onStopped) m_onStopped(reason);
    }

    std::unique_ptr<Grabber> m_grabber;
    FrameHandler m_onFrame;
    StopHandler m_onStopped;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    bool m_stoppedFromHandler = false;  // guarded by m_mutex
};

}  // namespace

std::unique_ptr<ScreenStream> makeX11ScreenStream() {
    return std::make_unique<X11ScreenStream>();
}

}  // namespace mirvo::platform
