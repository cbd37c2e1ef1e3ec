#include "app/model/settings/XfconfValue.h"

#include <gio/gio.h>
#include <xfconf/xfconf.h>

namespace mirvo::app {

namespace {

using Properties = std::unique_ptr<GHashTable, decltype(&g_hash_table_destroy)>;

// Without an address GLib would launch a bus of its own (dbus-launch through X11), which outlives
// the process: a session without a bus has no xfconfd to ask either.
bool hasSessionBus() {
    if (g_getenv("DBUS_SESSION_BUS_ADDRESS")) return true;
    const std::unique_ptr<gchar, decltype(&g_free)> socket(
        g_build_filename(g_get_user_runtime_dir(), "bus", nullptr), &g_free);
    return g_file_test(socket.get(), G_FILE_TEST_EXISTS);
}

// libxfconf's own channel of that name, kept until the last xfconf_shutdown(). A channel freed
// earlier would leave its cache listening to the bus (libxfconf never disconnects it).
XfconfChannel* channelNamed(const char* name) {
    return xfconf_channel_get(name);
}

}  // namespace

struct XfconfConnection::Impl {
    GDBusConnection* bus = nullptr;
};

std::shared_ptr<XfconfConnection> XfconfConnection::open() {
    if (!hasSessionBus()) return nullptr;
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        g_clear_error(&error);
        return nullptr;
    }
    // libxfconf shares this process's session bus connection: looking up the desktop picture must
    // not end the application when the bus goes away.
    g_dbus_connection_set_exit_on_close(bus, FALSE);
    if (!xfconf_init(&error)) {
        g_clear_error(&error);
        g_object_unref(bus);
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->bus = bus;
    return std::shared_ptr<XfconfConnection>(new XfconfConnection(std::move(impl)));
}

XfconfConnection::XfconfConnection(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

XfconfConnection::~XfconfConnection() {
    xfconf_shutdown();
    g_object_unref(m_impl->bus);
}

std::optional<std::vector<std::string>> XfconfConnection::properties(const char* channel,
                                                                     const char* root) {
    // Straight from xfconfd rather than from the channel's cache, which the bus's signals update
    // on the connection's thread while this may run on another.
    const Properties found(xfconf_channel_get_properties(channelNamed(channel), root),
                           &g_hash_table_destroy);
    if (!found) return std::nullopt;
    std::vector<std::string> names;
    GHashTableIter it;
    gpointer key = nullptr;
    g_hash_table_iter_init(&it, found.get());
    while (g_hash_table_iter_next(&it, &key, nullptr))
        names.emplace_back(static_cast<const char*>(key));
    return names;
}

std::optional<std::string> XfconfConnection::string(const char* channel, const char* property) {
    const Properties found(xfconf_channel_get_properties(channelNamed(channel), property),
                           &g_hash_table_destroy);
    if (!found) return std::nullopt;
    const auto* value = static_cast<const GValue*>(g_hash_table_lookup(found.get(), property));
    if (!value || !G_VALUE_HOLDS_STRING(value) || !g_value_get_string(value)) return std::nullopt;
    return std::string(g_value_get_string(value));
}

std::shared_ptr<void> XfconfConnection::watch(const std::shared_ptr<XfconfConnection>& connection,
                                              const char* channel, std::function<void()> changed) {
    XfconfChannel* watched = channelNamed(channel);
    const gulong handler = g_signal_connect_data(
        watched, "property-changed",
        G_CALLBACK(+[](XfconfChannel*, const gchar*, const GValue*, gpointer call) {
            (*static_cast<std::function<void()>*>(call))();
        }),
        new std::function<void()>(std::move(changed)),
        [](gpointer call, GClosure*) { delete static_cast<std::function<void()>*>(call); },
        GConnectFlags(0));
    // The channel lives as long as the connection, which the watch keeps open.
    return std::shared_ptr<void>(watched, [connection, handler](void* channel) {
        g_signal_handler_disconnect(channel, handler);
    });
}

}  // namespace mirvo::app
