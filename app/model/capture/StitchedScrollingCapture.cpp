#include "app/model/capture/StitchedScrollingCapture.h"

#include <QPoint>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "app/model/recording/AreaPick.h"
#include "capture/ScrollSignature.h"
#include "core/Error.h"

namespace mirvo::app {

namespace {

// A shift this small is noise or the last pixels of a bounce, not a scroll.
constexpr int kMinShift = 4;
// A step scrolls this share of the area's height, at least kMinStepRows: well under a full height,
// so that the next capture still overlaps the last one in the band the signatures compare.
constexpr double kStepShare = 0.6;
constexpr double kMinStepRows = 40;

// The parts top-down, each directly below the one before. Throws mirvo::Error 45 when the picture
// cannot be allocated, 46 when a part cannot be brought into its pixel format.
QImage stitch(const std::vector<QImage>& parts, int width, int total) {
    QImage canvas(width, total, QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull()) throw Error(45, "Could not allocate the stitched picture.");
    const auto rowBytes = static_cast<std::size_t>(width) * 4;
    int y = 0;
    for (const QImage& part : parts) {
        // Opaque RGB32 and premultiplied ARGB32 have the canvas's bytes already.
        QImage converted;
        const QImage* source = &part;
        if (part.format() != QImage::Format_RGB32 &&
            part.format() != QImage::Format_ARGB32_Premultiplied) {
            converted = part.convertToFormat(QImage::Format_ARGB32_Premultiplied);
            if (converted.isNull()) throw Error(46, "Could not create the stitched picture.");
            source = &converted;
        }
        for (int r = 0; r < part.height(); ++r)
            std::memcpy(canvas.scanLine(y + r), source->constScanLine(r), rowBytes);
        y += part.height();
    }
    return canvas;
}

}  // namespace

struct StitchedScrollingCapture::Run {
    capture::CaptureTarget target;
    QPoint anchor;  // the area's centre, where the wheel turns
    std::function<void(ScreenshotOutcome)> done;

    double scale = 1;      // the first capture's
    int width = 0;         // the first capture's, and so the picture's
    int areaRows = 0;      // the first capture's height: the area in pixels
    int rowsPerClick = 0;  // as the first step measured; 0 before it
    std::optional<QPoint> pointerBefore;
    std::vector<QImage> parts;  // the first capture, then the strip each step revealed
    int total = 0;
    capture::ScrollSignature reference;  // of the last capture accepted
    int steps = 0;
};

StitchedScrollingCapture::StitchedScrollingCapture(RecordingPanels& panels, ScreenshotTool& tool,
                                                   Clock& clock,
                                                   std::unique_ptr<platform::Scroller> scroller)
    : m_panels(panels), m_tool(tool), m_clock(clock), m_scroller(std::move(scroller)) {}

StitchedScrollingCapture::~StitchedScrollingCapture() = default;

void StitchedScrollingCapture::pickAndRun(std::function<void(std::optional<Screenshot>)> done) {
    const std::weak_ptr<char> alive = m_alive;
    hideAndPickArea(
        m_panels, m_clock, [alive] { return !alive.expired(); },
        [this, alive, done = std::move(done)](std::optional<QRectF> area) mutable {
            if (alive.expired()) return;
            if (!area) {
                done(std::nullopt);
                return;
            }
            // The picker's area is the primary screen's; the capture and the wheel work in root
            // pixels, and both must mean the same place.
            run(rootArea(*area), [done = std::move(done)](ScreenshotOutcome outcome) {
                done(std::move(outcome.shot));
            });
        });
}

void StitchedScrollingCapture::run(const QRectF& area,
                                   std::function<void(ScreenshotOutcome)> done) {
    auto state = std::make_shared<Run>();
    state->target = capture::CaptureTarget::area(area.x(), area.y(), area.width(), area.height());
    state->anchor = area.center().toPoint();
    state->done = std::move(done);
    captureArea(state, &StitchedScrollingCapture::firstCaptured);
}

void StitchedScrollingCapture::captureArea(
    const std::shared_ptr<Run>& run,
    void (StitchedScrollingCapture::*then)(const std::shared_ptr<Run>&, ScreenshotOutcome)) {
    const std::weak_ptr<char> alive = m_alive;
    m_tool.capture(run->target, [this, alive, run, then](ScreenshotOutcome outcome) {
        if (!alive.expired()) (this->*then)(run, std::move(outcome));
    });
}

void StitchedScrollingCapture::firstCaptured(const std::shared_ptr<Run>& run,
                                             ScreenshotOutcome outcome) {
    // The pointer has not moved yet: nothing to put back.
    if (!outcome.shot) {
        run->done(std::move(outcome));
        return;
    }
    const QImage& image = outcome.shot->image;
    run->scale = outcome.shot->scale;
    run->width = image.width();
    run->areaRows = image.height();
    run->reference = capture::ScrollSignature(image);
    run->parts.push_back(image);
    run->total = image.height();
    run->pointerBefore = m_scroller->pointer();
    if (run->total >= kMaxRows)
        finish(*run);
    else
        scrollStep(run);
}

void StitchedScrollingCapture::scrollStep(const std::shared_ptr<Run>& run) {
    // Applications choose how far a wheel click scrolls: the first step sends one click and
    // measures it, the later ones as many as make up their share of the area.
    int clicks = 1;
    if (run->rowsPerClick > 0) {
        const double rows = std::max(kStepShare * run->areaRows, kMinStepRows);
        clicks = std::max(1, static_cast<int>(std::floor(rows / run->rowsPerClick)));
    }
    m_scroller->scrollDown(run->anchor, clicks);
    const std::weak_ptr<char> alive = m_alive;
    m_clock.schedule(kSettle, [this, alive, run] {
        if (!alive.expired()) captureArea(run, &StitchedScrollingCapture::stepCaptured);
    });
}

void StitchedScrollingCapture::stepCaptured(const std::shared_ptr<Run>& run,
                                            ScreenshotOutcome outcome) {
    if (!outcome.shot) {
        end(*run, std::move(outcome));
        return;
    }
    const QImage& image = outcome.shot->image;
    capture::ScrollSignature signature(image);
    const std::optional<int> shift = signature.shift(run->reference);
    // No match, no real movement, or a picture that no longer fits the first (the screen
    // changed): the run ends with what it has.
    if (!shift || *shift < kMinShift || image.width() != run->width) {
        finish(*run);
        return;
    }
    const int height = image.height();
    const int rows = std::min(*shift, height);
    // A copy of the strip alone, so that the rest of the capture is freed now.
    QImage strip = image.copy(0, height - rows, image.width(), rows);
    if (strip.isNull()) {
        finish(*run);
        return;
    }
    run->parts.push_back(std::move(strip));
    run->total += rows;
    const bool firstStep = run->rowsPerClick == 0;
    if (firstStep) run->rowsPerClick = *shift;
    // One click scrolls less than a quarter of most areas, so only a later step that moves this
    // little says the content has reached its end.
    if (!firstStep && *shift < static_cast<int>(height / 4.0)) {
        finish(*run);
        return;
    }
    ++run->steps;
    run->reference = std::move(signature);
    if (run->steps == kMaxSteps || run->total >= kMaxRows)
        finish(*run);
    else
        scrollStep(run);
}

void StitchedScrollingCapture::finish(Run& run) {
    ScreenshotOutcome outcome;
    try {
        outcome.shot = Screenshot{stitch(run.parts, run.width, run.total), run.scale};
    } catch (const Error& e) {
        outcome.error = QString::fromUtf8(e.what());
    }
    end(run, std::move(outcome));
}

void StitchedScrollingCapture::end(Run& run, ScreenshotOutcome outcome) {
    // The captures are not needed any more, whatever the callback keeps alive.
    run.parts.clear();
    if (run.pointerBefore) m_scroller->movePointer(*run.pointerBefore);
    run.done(std::move(outcome));
}

}  // namespace mirvo::app
