#include "app/model/X11ScreenshotTool.h"

#include <QGuiApplication>
#include <QPointF>
#include <QScreen>
#include <QTimer>
#include <cmath>
#include <exception>
#include <variant>

#include "app/model/Screens.h"
#include "platform/x11/X11StillGrabber.h"

namespace mirvo::app {

namespace {

const char* const kNoDisplay = "No display is available to capture.";
const char* const kWindowGone = "The window is no longer on screen.";

ScreenshotOutcome failure(const QString& error) {
    return {std::nullopt, error};
}

QPointF centre(const platform::PixelRect& r) {
    return {r.x + r.width / 2.0, r.y + r.height / 2.0};
}

}  // namespace

X11ScreenshotTool::X11ScreenshotTool(std::function<platform::DisplayServer*()> server)
    : m_server(std::move(server)) {}

X11ScreenshotTool::~X11ScreenshotTool() = default;

void X11ScreenshotTool::capture(const capture::CaptureTarget& target,
                                std::function<void(ScreenshotOutcome)> done) {
    // Never within the call: the caller may still be setting up what the answer touches.
    QTimer::singleShot(0, this, [this, target, done = std::move(done)] { done(grab(target)); });
}

double X11ScreenshotTool::scaleAt(double x, double y) {
    for (QScreen* screen : QGuiApplication::screens()) {
        // Qt's screen geometry is in device-independent pixels; the root's are device pixels.
        const double ratio = screen->devicePixelRatio();
        const QRectF g = screen->geometry();
        const QRectF native(g.topLeft() * ratio, g.size() * ratio);
        if (native.contains(x, y)) return ratio;
    }
    return 1;
}

ScreenshotOutcome X11ScreenshotTool::grab(const capture::CaptureTarget& target) {
    platform::DisplayServer* server = m_server ? m_server() : nullptr;
    const auto* window = std::get_if<capture::CaptureTarget::Window>(&target.value);
    if (!server) return failure(window ? kWindowGone : kNoDisplay);
    try {
        if (!m_grabber) m_grabber = std::make_unique<platform::X11StillGrabber>();
    } catch (const std::exception& e) {
        return failure(QString::fromLocal8Bit(e.what()));
    }

    if (window) {
        const auto bounds = server->windowBounds(window->windowID);
        if (!bounds) return failure(kWindowGone);
        try {
            QImage image = m_grabber->window(window->windowID);
            const QPointF c = centre(*bounds);
            return {Screenshot{std::move(image), scaleAt(c.x(), c.y())}, {}};
        } catch (const std::exception&) {
            // Closed, minimised or moved to another desktop between the list and the grab.
            return failure(kWindowGone);
        }
    }

    const auto display = screenFor(target, *server);
    if (!display) return failure(kNoDisplay);
    platform::PixelRect area = display->bounds;
    if (const auto* a = std::get_if<capture::CaptureTarget::Area>(&target.value)) {
        // Whole pixels covering the dragged rectangle.
        const int left = int(std::floor(a->x)), top = int(std::floor(a->y));
        area = {left, top, int(std::ceil(a->x + a->width)) - left,
                int(std::ceil(a->y + a->height)) - top};
    }
    try {
        QImage image = m_grabber->rootArea(area);
        const QPointF c = centre(display->bounds);
        return {Screenshot{std::move(image), scaleAt(c.x(), c.y())}, {}};
    } catch (const std::exception& e) {
        return failure(QString::fromLocal8Bit(e.what()));
    }
}

}  // namespace mirvo::app
