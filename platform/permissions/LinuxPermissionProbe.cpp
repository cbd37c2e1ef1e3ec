// The session's permission facts: X11 extensions, the accessibility bus, the audio server's
// sources and the video devices.
#include <gio/gio.h>
#include <xcb/record.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/PermissionProbe.h"
#include "platform/media/V4l2Devices.h"
#include "platform/pulse/PulseSourceList.h"

namespace mirvo::platform {

namespace {

// A D-Bus call that gets no answer in this time counts as a dead service: the poll that asks runs
// on the GUI thread.
constexpr int kBusTimeoutMs = 250;

struct XFacts {
    bool shm = false, record = false;
};

// Asked once: the extensions of a server do not change while it runs, and a fresh connection
// every poll would cost more than all the other facts together.
XFacts probeX() {
    XFacts facts;
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (!xcb_connection_has_error(connection)) {
        const xcb_query_extension_reply_t* shm = xcb_get_extension_data(connection, &xcb_shm_id);
        const xcb_query_extension_reply_t* record =
            xcb_get_extension_data(connection, &xcb_record_id);
        facts.shm = shm && shm->present;
        facts.record = record && record->present;
    }
    xcb_disconnect(connection);
    return facts;
}

bool isWayland() {
    const char* type = std::getenv("XDG_SESSION_TYPE");
    return type && std::strcmp(type, "wayland") == 0;
}

// The session bus's address, never one GLib would make up: without an address it would start a
// bus of its own ("autolaunch"), which outlives the process.
std::string sessionBusAddress() {
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address)
        return address;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) return {};
    const std::filesystem::path socket = std::filesystem::path(runtime) / "bus";
    std::error_code ignored;
    if (!std::filesystem::exists(socket, ignored)) return {};
    return "unix:path=" + socket.string();
}

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct GVariantUnref {
    void operator()(GVariant* value) const { g_variant_unref(value); }
};
using Variant = std::unique_ptr<GVariant, GVariantUnref>;

class LinuxPermissionProbe final : public PermissionProbe {
  public:
    // Every connection the facts need is made here, so that a probe made ahead on another thread
    // leaves the first look nothing to wait for.
    LinuxPermissionProbe() : m_x(probeX()) { sessionBus(); }

    bool waylandSession() override { return isWayland(); }
    bool screenCapture() override { return !isWayland() && m_x.shm; }
    bool inputListening() override { return !isWayland() && m_x.record; }
    bool microphone() override { return m_audio->hasInput(); }

    bool accessibility() override {
        GDBusConnection* bus = sessionBus();
        if (!bus) return false;
        // The launcher of the accessibility bus answers for it: toolkits read IsEnabled from it
        // to decide whether to expose their widgets, and GetAddress to reach the bus.
        const Variant enabled = call(bus, "org.freedesktop.DBus.Properties", "Get",
                                     g_variant_new("(ss)", "org.a11y.Status", "IsEnabled"), "(v)");
        if (!enabled) return false;
        GVariant* inner = nullptr;
        g_variant_get(enabled.get(), "(v)", &inner);
        const Variant value(inner);
        if (!g_variant_is_of_type(value.get(), G_VARIANT_TYPE_BOOLEAN) ||
            !g_variant_get_boolean(value.get()))
            return false;
        const Variant address = call(bus, "org.a11y.Bus", "GetAddress", nullptr, "(s)");
        if (!address) return false;
        const gchar* text = nullptr;
        g_variant_get(address.get(), "(&s)", &text);
        return text && *text;
    }

    bool camera() override { return anyV4l2Camera(); }

  private:
    // One connection kept for the probe's life, made again when the bus dropped it.
    GDBusConnection* sessionBus() {
        if (m_bus && !g_dbus_connection_is_closed(m_bus.get())) return m_bus.get();
        m_bus.reset();
        const std::string address = sessionBusAddress();
        if (address.empty()) return nullptr;
        GError* error = nullptr;
        GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
            address.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        g_clear_error(&error);
        if (!bus) return nullptr;
        g_dbus_connection_set_exit_on_close(bus, FALSE);
        m_bus.reset(bus);
        return bus;
    }

    // A call to the accessibility bus's launcher; it is never started by the call.
    static Variant call(GDBusConnection* bus, const char* interface, const char* method,
                        GVariant* arguments, const char* replyType) {
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_sync(
            bus, "org.a11y.Bus", "/org/a11y/bus", interface, method, arguments,
            G_VARIANT_TYPE(replyType), G_DBUS_CALL_FLAGS_NO_AUTO_START, kBusTimeoutMs, nullptr,
            &error);
        g_clear_error(&error);
        return Variant(reply);
    }

    XFacts m_x;
    std::shared_ptr<PulseSourceList> m_audio = PulseSourceList::shared();
    std::unique_ptr<GDBusConnection, GObjectUnref> m_bus;
};

}  // namespace

std::unique_ptr<PermissionProbe> makePermissionProbe() {
    return std::make_unique<LinuxPermissionProbe>();
}

}  // namespace mirvo::platform
