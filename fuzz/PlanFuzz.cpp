// libFuzzer target: the input is the text of an "editplan.json". A plan that decodes and lies
// within its bounds goes where an export takes it: the frame counts, the frame inputs and camera
// of stretches of frames at the start, middle and end of the recording, and composed frames
// (content and cards) at a small size. The recording is a fixed small picture with a few events.
#include <QGuiApplication>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/EditPlan.h"
#include "core/Error.h"
#include "core/PlanBounds.h"
#include "core/RemapCurve.h"
#include "render/CameraRig.h"
#include "render/ExportFrameInputs.h"
#include "render/FrameCompositor.h"
#include "render/OfflineExporter.h"

namespace {

using namespace mirvo;

constexpr int kSourceWidth = 64;
constexpr int kSourceHeight = 36;
// Canvases are composed at most this high and this wide, the style's pixel sizes scaled with the
// height: a run stays fast whatever the plan's output size. Text is sized by the canvas height, and
// each new size loads its typefaces afresh, so heights are kept to a few.
constexpr std::int64_t kComposeHeight = 48;
constexpr std::int64_t kComposeWidth = 192;
constexpr std::int64_t kFramesPerStretch = 6;

const std::vector<InputEvent>& recordedEvents() {
    static const std::vector<InputEvent> events = [] {
        std::vector<InputEvent> e;
        e.push_back({0.0, EventKind::move, {10, 10}});
        e.push_back({0.3, EventKind::move, {40, 20}});
        e.push_back({0.5, EventKind::click, {40, 20}, 0});
        e.push_back({0.7, EventKind::keyDown, {40, 20}, std::nullopt, "a"});
        e.push_back({1.2, EventKind::move, {60, 30}});
        return e;
    }();
    return events;
}

QImage picture(int width, int height, QColor ink) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(240, 240, 240));
    QPainter p(&image);
    p.fillRect(QRect(width / 4, height / 4, width / 2, height / 3), ink);
    return image;
}

OutputSpec composedOutput(const OutputSpec& out, double& factor) {
    const std::int64_t height = std::min(out.height, kComposeHeight);
    factor = static_cast<double>(height) / static_cast<double>(out.height);
    const double width = static_cast<double>(out.width) * factor;
    return {std::clamp<std::int64_t>(2 * std::llround(width / 2), 2, kComposeWidth), height,
            out.fps};
}

}  // namespace

// Fontconfig keeps what it finds about the typefaces for the life of the process; it is first
// asked while a run draws text, and would count as that run's leak.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    EditPlan plan;
    try {
        plan = json::decode<EditPlan>(std::string_view(reinterpret_cast<const char*>(data), size));
        PlanBounds::check(plan);
    } catch (const json::DecodeError&) {
        return 0;
    } catch (const Error&) {
        return 0;
    }

    const OfflineExporter::FrameCounts counts = OfflineExporter::frameCounts(plan);
    const RemapCurve remap(plan.timeRemap, kPlanRampDuration);
    ExportFrameInputs inputs(plan, recordedEvents(), remap);
    CameraRig rig(plan.camera, kSourceWidth, kSourceHeight);

    double factor = 1;
    const OutputSpec small = composedOutput(plan.output, factor);
    StyleSpec style = plan.style;
    style.cornerRadius *= factor;
    style.shadowRadius *= factor;
    style.shadowOffsetY *= factor;
    FrameCompositor compositor(small, style, {kSourceWidth, kSourceHeight});
    const QImage source = picture(kSourceWidth, kSourceHeight, Qt::darkBlue);
    const QImage webcamFrame = picture(32, 24, Qt::darkRed);

    const double dt = 1 / plan.output.fps;
    const std::int64_t starts[] = {0, counts.content / 2, counts.content - kFramesPerStretch};
    std::int64_t next = 0;  // the rig and the carried inputs only go forwards
    for (const std::int64_t start : starts) {
        for (std::int64_t i = std::max(start, next);
             i < std::min(start + kFramesPerStretch, counts.content); ++i) {
            const double t = static_cast<double>(i) * dt;
            const double src = remap.sourceTime(t);
            // The frames skipped since the last stretch, as one step of their whole length.
            const CameraRig::State camera = rig.step(t, static_cast<double>(i - next + 1) * dt);
            next = i + 1;
            FrameCompositor::Overlays overlays = inputs.overlays(t, src);
            if (plan.webcam) overlays.webcam = FrameCompositor::Webcam{webcamFrame, *plan.webcam};
            const FrameCompositor::Card card = compositor.card(camera);
            const auto motion = inputs.motion(src, card, camera.center);
            inputs.frameWritten(src, card);
            if (i == start) compositor.compose(source, camera, overlays, motion);
        }
    }
    if (plan.titleCard && counts.title > 0) compositor.composeCard(*plan.titleCard, 0.5);
    if (plan.endCard && counts.end > 0) compositor.composeCard(*plan.endCard, 0);
    return 0;
}
