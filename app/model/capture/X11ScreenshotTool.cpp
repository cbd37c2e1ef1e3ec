#include "app/model/capture/X11ScreenshotTool.h"

#include <QGuiApplication>
#include <QRectF>
#include <QScreen>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <optional>
#include <variant>
#include <vector>

#include "platform/x11/X11StillGrabber.h"

namespace mirvo::app {

namespace {

const char* const kNoDisplay = "No display is available to capture.";
const char* const kWindowGone = "The window is no longer on screen.";

ScreenshotOutcome failure(const QString& error) {
    return {std::nullopt, error};
}

double middle(double start, double length) {
    return start + length * 0.5;
}

// The id of the display a capture is taken for: a screen's own, a window's the one holding its
// centre (`windowBounds`), an area's the one holding its centre, else the one under the pointer.
std::uint32_t chosenID(const capture::CaptureTarget& target,
                       const std::optional<platform::PixelRect>& windowBounds,
                       platform::DisplayServer& server) {
    if (const auto* screen = std::get_if<capture::CaptureTarget::Screen>(&target.value))
        return screen->displayID;
    if (windowBounds)
        return capture::displayID(server, middle(windowBounds->x, windowBounds->width),
                                  middle(windowBounds->y, windowBounds->height));
    if (const auto* area = std::get_if<capture::CaptureTarget::Area>(&target.value))
        return capture::displayID(server, middle(area->x, area->width),
                                  middle(area->y, area->height));
    return capture::displayIDUnderCursor(server);
}

// The display with that id; the first one when none has it (a screen unplugged meanwhile).
const platform::DisplayInfo& withID(const std::vector<platform::DisplayInfo>& displays,
                                    std::uint32_t id) {
    const auto found = std::find_if(displays.begin(), displays.end(),
                                    [id](const platform::DisplayInfo& d) { return d.id == id; });
    return found == displays.end() ? displays.front() : *found;
}

// The device pixel ratio of the toolkit's screen showing the display; 1 when none shows it.
double scaleOf(const platform::DisplayInfo& display) {
    const double x = middle(display.bounds.x, display.bounds.width);
    const double y = middle(display.bounds.y, display.bounds.height);
    for (const QScreen* screen : QGuiApplication::screens()) {
        // The toolkit keeps a screen's top-left corner in root pixels and divides its size by the
        // screen's ratio.
        const double ratio = screen->devicePixelRatio();
        const QRectF g = screen->geometry();
        if (QRectF(g.topLeft(), g.size() * ratio).contains(x, y)) return ratio;
    }
    return 1;
}

// The root pixels an area covers: from the pixel holding its top-left corner, as many whole
// pixels as it is wide and high (a part of a pixel does not make one more).
platform::PixelRect pixelsOf(const capture::CaptureTarget::Area& area) {
    return {int(std::floor(area.x)), int(std::floor(area.y)), int(std::trunc(area.width)),
            int(std::trunc(area.height))};
}

}  // namespace

struct X11ScreenshotTool::Grabber {
    // Throws when no X server answers.
    platform::X11StillGrabber& get() {
        if (!grabber) grabber = std::make_unique<platform::X11StillGrabber>();
        return *grabber;
    }
    std::unique_ptr<platform::X11StillGrabber> grabber;
};

X11ScreenshotTool::X11ScreenshotTool(std::function<platform::DisplayServer*()> server)
    : m_server(std::move(server)),
      m_grabber(std::make_shared<Grabber>()),
      m_grabs(std::make_unique<QThreadPool>()),
      m_results(this) {
    m_grabs->setMaxThreadCount(1);
    m_grabs->setObjectName(QStringLiteral("mirvo.screenshots"));
}

X11ScreenshotTool::~X11ScreenshotTool() {
    m_results.close();
    m_grabs->waitForDone();
}

void X11ScreenshotTool::capture(const capture::CaptureTarget& target,
                                std::function<void(ScreenshotOutcome)> done) {
    // Never within the call: the caller may still be setting up what the answer touches.
    const auto fail = [this, &done](const QString& error) {
        QTimer::singleShot(0, this, [error, done = std::move(done)] { done(failure(error)); });
    };
    platform::DisplayServer* server = m_server ? m_server() : nullptr;
    const std::vector<platform::DisplayInfo> displays =
        server ? server->displays() : std::vector<platform::DisplayInfo>{};
    if (displays.empty()) return fail(kNoDisplay);

    const auto* window = std::get_if<capture::CaptureTarget::Window>(&target.value);
    std::optional<platform::PixelRect> windowBounds;
    if (window && !(windowBounds = server->windowBounds(window->windowID)))
        return fail(kWindowGone);
    const platform::DisplayInfo& display =
        withID(displays, chosenID(target, windowBounds, *server));
    const auto* area = std::get_if<capture::CaptureTarget::Area>(&target.value);
    const std::optional<std::uint32_t> windowID =
        window ? std::optional(window->windowID) : std::nullopt;
    // An area is not clipped to its display: whatever of it lies beyond the root is black.
    const platform::PixelRect pixels = area ? pixelsOf(*area) : display.bounds;
    const double scale = scaleOf(display);
    m_grabs->start([grabber = m_grabber, results = m_results, windowID, pixels, scale,
                    done = std::move(done), this] {
        std::optional<QImage> image;
        QString error;
        try {
            image = windowID ? grabber->get().window(*windowID) : grabber->get().rootArea(pixels);
        } catch (const std::exception& e) {
            error = QString::fromLocal8Bit(e.what());
        }
        // `this` is touched on the GUI thread only, and not at all once the tool has gone.
        results.post([this, windowID, image = std::move(image), scale, error, done] {
            answer(windowID, image, scale, error, done);
        });
    });
}

void X11ScreenshotTool::answer(std::optional<std::uint32_t> window, std::optional<QImage> image,
                               double scale, const QString& error,
                               const std::function<void(ScreenshotOutcome)>& done) {
    if (image) return done({Screenshot{std::move(*image), scale}, {}});
    // A window closed, minimised or moved to another desktop since it was looked up is gone; any
    // other refusal is the server's to explain, and the next capture connects afresh in case this
    // connection is what failed.
    platform::DisplayServer* server = m_server ? m_server() : nullptr;
    if (window && (!server || !server->windowBounds(*window))) return done(failure(kWindowGone));
    m_grabs->start([grabber = m_grabber] { grabber->grabber.reset(); });
    done(failure(error));
}

}  // namespace mirvo::app
