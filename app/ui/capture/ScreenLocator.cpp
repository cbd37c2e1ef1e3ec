#include "app/ui/capture/ScreenLocator.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QStringList>

#include "capture/CaptureSession.h"

namespace mirvo::app::ScreenLocator {

std::optional<std::size_t> chooseScreen(const std::vector<QRect>& screens, QPoint point,
                                        std::optional<std::size_t> primary) {
    if (screens.empty()) return std::nullopt;
    for (std::size_t i = 0; i < screens.size(); ++i)
        if (screens[i].contains(point)) return i;
    if (primary && *primary < screens.size()) return primary;
    return 0;
}

QScreen* underCursor() {
    const QList<QScreen*> screens = QGuiApplication::screens();
    std::vector<QRect> geometries;
    std::optional<std::size_t> primary;
    for (const QScreen* screen : screens) {
        if (screen == QGuiApplication::primaryScreen()) primary = geometries.size();
        geometries.push_back(screen->geometry());
    }
    const auto chosen = chooseScreen(geometries, QCursor::pos(), primary);
    return chosen ? screens[qsizetype(*chosen)] : nullptr;
}

std::uint32_t displayID(const QScreen& screen, platform::DisplayServer& server) {
    // The toolkit keeps a screen's top-left corner in root pixels and scales its size; the
    // server's displays are in root pixels throughout.
    const QRect g = screen.geometry();
    const double ratio = screen.devicePixelRatio();
    return capture::displayID(server, g.x() + g.width() * ratio * 0.5,
                              g.y() + g.height() * ratio * 0.5);
}

QString displayName(const QString& manufacturer, const QString& model, const QString& output) {
    QStringList parts;
    for (const QString& part : {manufacturer.trimmed(), model.trimmed()})
        if (!part.isEmpty()) parts << part;
    return parts.isEmpty() ? output : parts.join(QLatin1Char(' '));
}

QString displayName(const QScreen& screen) {
    return displayName(screen.manufacturer(), screen.model(), screen.name());
}

}  // namespace mirvo::app::ScreenLocator
