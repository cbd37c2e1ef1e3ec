// The session's permission facts: X11 extensions, the accessibility bus, the audio server's
// sources and the video devices.
#include <dbus/dbus.h>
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

// The session bus's address, never a made-up one: a library left to find the bus without an
// address starts a bus of its own ("autolaunch"), which outlives the process.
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

struct MessageUnref {
    void operator()(DBusMessage* message) const { dbus_message_unref(message); }
};
using Message = std::unique_ptr<DBusMessage, MessageUnref>;

// Our own connection, not the process's shared one, which the toolkit owns: closed before it is
// let go, as libdbus requires of a private connection.
struct ConnectionClose {
    void operator()(DBusConnection* connection) const {
        dbus_connection_close(connection);
        dbus_connection_unref(connection);
    }
};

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
        DBusConnection* bus = sessionBus();
        if (!bus) return false;
        // The launcher of the accessibility bus answers for it: toolkits read IsEnabled from it
        // to decide whether to expose their widgets, and GetAddress to reach the bus.
        const char* interface = "org.a11y.Status";
        const char* property = "IsEnabled";
        const Message enabled =
            call(bus, "org.freedesktop.DBus.Properties", "Get", "v", DBUS_TYPE_STRING, &interface,
                 DBUS_TYPE_STRING, &property, DBUS_TYPE_INVALID);
        if (!enabled) return false;
        DBusMessageIter reply, inner;
        dbus_message_iter_init(enabled.get(), &reply);
        dbus_message_iter_recurse(&reply, &inner);
        dbus_bool_t on = FALSE;
        if (dbus_message_iter_get_arg_type(&inner) != DBUS_TYPE_BOOLEAN) return false;
        dbus_message_iter_get_basic(&inner, &on);
        if (!on) return false;
        const Message address = call(bus, "org.a11y.Bus", "GetAddress", "s", DBUS_TYPE_INVALID);
        if (!address) return false;
        const char* text = nullptr;
        dbus_message_get_args(address.get(), nullptr, DBUS_TYPE_STRING, &text, DBUS_TYPE_INVALID);
        return text && *text;
    }

    bool camera() override { return anyV4l2Camera(); }

  private:
    // One connection kept for the probe's life, made again when the bus dropped it. Through
    // libdbus, which the toolkit's own bus support has loaded already: GIO would add its loading
    // to the start, which waits for the probe.
    DBusConnection* sessionBus() {
        if (m_bus && dbus_connection_get_is_connected(m_bus.get())) return m_bus.get();
        m_bus.reset();
        const std::string address = sessionBusAddress();
        if (address.empty()) return nullptr;
        DBusError error;
        dbus_error_init(&error);
        std::unique_ptr<DBusConnection, ConnectionClose> bus(
            dbus_connection_open_private(address.c_str(), &error));
        if (bus && !dbus_bus_register(bus.get(), &error)) bus.reset();
        dbus_error_free(&error);
        if (!bus) return nullptr;
        dbus_connection_set_exit_on_disconnect(bus.get(), FALSE);
        m_bus = std::move(bus);
        return m_bus.get();
    }

    // A call to the accessibility bus's launcher, answered with `signature` or absent; it is
    // never started by the call. The arguments are dbus_message_append_args's.
    template <typename... Arguments>
    static Message call(DBusConnection* bus, const char* interface, const char* method,
                        const char* signature, Arguments... arguments) {
        const Message request(
            dbus_message_new_method_call("org.a11y.Bus", "/org/a11y/bus", interface, method));
        if (!request) return {};
        dbus_message_set_auto_start(request.get(), FALSE);
        if (!dbus_message_append_args(request.get(), arguments...)) return {};
        DBusError error;
        dbus_error_init(&error);
        Message reply(
            dbus_connection_send_with_reply_and_block(bus, request.get(), kBusTimeoutMs, &error));
        dbus_error_free(&error);
        // Nothing else is read from this connection: what the bus sent beside the answer (its
        // greeting) would pile up.
        while (DBusMessage* other = dbus_connection_pop_message(bus)) dbus_message_unref(other);
        if (reply && !dbus_message_has_signature(reply.get(), signature)) reply.reset();
        return reply;
    }

    XFacts m_x;
    std::shared_ptr<PulseSourceList> m_audio = PulseSourceList::shared();
    std::unique_ptr<DBusConnection, ConnectionClose> m_bus;
};

}  // namespace

std::unique_ptr<PermissionProbe> makePermissionProbe() {
    return std::make_unique<LinuxPermissionProbe>();
}

}  // namespace mirvo::platform
