#include "app/ui/main/DesktopAccessibility.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVariant>

namespace mirvo::app {

std::optional<QString> enableDesktopAccessibility() {
    // A connection of its own to the bus the environment names now, closed after: Qt's shared
    // session connection keeps the address of its first use, which may predate this bus.
    const QString name = QStringLiteral("mirvo-accessibility-switch");
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    std::optional<QString> failed;
    {
        QDBusConnection bus = address.isEmpty()
                                  ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, name)
                                  : QDBusConnection::connectToBus(address, name);
        if (!bus.isConnected()) {
            failed = bus.lastError().message().isEmpty() ? QStringLiteral("no session bus")
                                                         : bus.lastError().message();
        } else {
            QDBusMessage set = QDBusMessage::createMethodCall(
                QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
            set << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled")
                << QVariant::fromValue(QDBusVariant(true));
            const QDBusMessage reply = bus.call(set, QDBus::Block, 5'000);
            if (reply.type() == QDBusMessage::ErrorMessage) failed = reply.errorMessage();
        }
    }
    QDBusConnection::disconnectFromBus(name);
    return failed;
}

}  // namespace mirvo::app
