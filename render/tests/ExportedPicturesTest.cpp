// The exporter composes on several threads, decodes ahead, repeats a frame instead of composing it
// again and converts for the encoder off its thread. None of that may change a pixel: its movie
// must decode to exactly the pictures of the plain way, every frame composed on its own by one
// compositor and handed to the encoder in order. x264 gives the same stream for the same pictures
// and settings on one thread, so the two movies decode alike to the bit.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <filesystem>
#include <vector>

#include "core/RemapCurve.h"
#include "core/tests/TempDir.h"
#include "fixtures/SyntheticBundle.h"
#include "platform/media/VideoDecoder.h"
#include "platform/media/VideoEncoder.h"
#include "platform/tests/OneCore.h"
#include "render/CameraRig.h"
#include "render/ExportFrameInputs.h"
#include "render/FrameCompositor.h"
#include "render/OfflineExporter.h"

namespace {

using namespace mirvo;
using mirvo::testing::TempDir;

std::vector<platform::DecodedFrame> decodedFrames(const std::filesystem::path& movie) {
    platform::VideoDecoder decoder(movie);
    std::vector<platform::DecodedFrame> frames;
    while (auto frame = decoder.next()) frames.push_back(std::move(*frame));
    return frames;
}

// The newest frame not after t, the first for earlier times.
QImage shownAt(const std::vector<platform::DecodedFrame>& frames, double t) {
    const auto later = std::find_if(frames.begin(), frames.end(),
                                    [t](const platform::DecodedFrame& f) { return f.time > t; });
    return later == frames.begin() ? frames.front().image : std::prev(later)->image;
}

// The plain way to the exported movie, for a plan without cut-short master.
void composeOneByOne(const SessionBundle& bundle, const EditPlan& plan,
                     const std::filesystem::path& out) {
    const std::vector<platform::DecodedFrame> screen = decodedFrames(bundle.screenMovieURL());
    std::vector<platform::DecodedFrame> webcam;
    if (plan.webcam) webcam = decodedFrames(bundle.webcamURL());
    const QSize source = screen.front().image.size();
    const RemapCurve remap(plan.timeRemap, kPlanRampDuration);
    ExportFrameInputs inputs(plan, bundle.events, remap);
    FrameCompositor compositor(plan.output, plan.style, source);
    CameraRig rig(plan.camera, source.width(), source.height());
    const OfflineExporter::FrameCounts counts = OfflineExporter::frameCounts(plan);

    platform::VideoEncoderSettings settings;
    settings.width = static_cast<int>(plan.output.width);
    settings.height = static_cast<int>(plan.output.height);
    settings.fps = plan.output.fps;
    settings.bitRate = OfflineExporter::bitRate(plan.output);
    platform::VideoEncoder encoder(out, settings);
    const double dt = 1 / plan.output.fps;
    for (std::int64_t i = 0; i < counts.total(); ++i) {
        if (i < counts.title) {
            encoder.append(compositor.composeCard(*plan.titleCard, double(i) / counts.title), i);
            continue;
        }
        if (i >= counts.title + counts.content) {
            const double progress = double(i - counts.title - counts.content) / counts.end;
            encoder.append(compositor.composeCard(*plan.endCard, progress), i);
            continue;
        }
        const double t = double(i - counts.title) * dt;
        const double src = remap.sourceTime(t);
        const CameraRig::State camera = rig.step(t, dt);
        const FrameCompositor::Card card = compositor.card(camera);
        FrameCompositor::Overlays overlays = inputs.overlays(t, src);
        if (plan.webcam)
            overlays.webcam = FrameCompositor::Webcam{
                shownAt(webcam, std::max(0.0, src - plan.webcam->offset)), *plan.webcam};
        const auto motion = inputs.motion(src, card, camera.center);
        inputs.frameWritten(src, card);
        encoder.append(compositor.compose(shownAt(screen, src), camera, overlays, motion), i);
    }
    encoder.finish();
}

struct Case {
    const char* name;
    mirvo::testing::BundleSpec::Content content;
    bool webcam;
    // Adds to a plan of the recording played straight through with its pointer and clicks.
    void (*edit)(EditPlan&);
};

TEST(ExportedPictures, SameAsEveryFrameComposedOnItsOwn) {
    const Case cases[] = {
        {"a zoom in and out over the application, with still stretches between",
         mirvo::testing::BundleSpec::Content::app, false,
         [](EditPlan& plan) {
             plan.camera = {{0, {160, 90}, 1}, {0.3, {100, 60}, 1.8}, {1.4, {160, 90}, 1}};
         }},
        // Picture and camera hold still while only what is drawn over them changes: a frame
        // repeated from the one before would show the previous chip or caption.
        {"labels changing over a still picture under a resting camera",
         mirvo::testing::BundleSpec::Content::codeEditor, false,
         [](EditPlan& plan) {
             plan.camera = {{0, {160, 90}, 1.5}};
             plan.cursor.clear();
             plan.clicks.clear();
             plan.style.cursorAutoHide = false;
             plan.keystrokes = std::vector<KeystrokeChip>{
                 {0.2, 0.5, "Ctrl+C"}, {0.5, 0.8, "Ctrl+V"}, {1.2, 1.6, "Ctrl+S"}};
             plan.captions =
                 std::vector<CaptionChip>{{0.9, 1.3, "Copy it"}, {1.3, 1.7, "and save"}};
             plan.chapters = std::vector<ChapterMarker>{{1.5, "Saving"}};
         }},
        {"cards around a webcam bubble, whose picture changes every frame",
         mirvo::testing::BundleSpec::Content::app, true,
         [](EditPlan& plan) {
             plan.camera = {{0, {160, 90}, 1}};
             plan.webcam = WebcamPlan{};
             plan.webcam->file = "webcam.mov";
             plan.titleCard = TextCard{"Title", std::nullopt, 0.3, "classic", "#7C6CFF"};
             plan.endCard = TextCard{"The end", std::nullopt, 0.3, "pill", "#7C6CFF"};
         }},
        // The reader decodes ahead across the cut and through the part played fast.
        {"a cut and a stretch played at twice the speed", mirvo::testing::BundleSpec::Content::app,
         false,
         [](EditPlan& plan) {
             plan.timeRemap = {{0, 0.6, 1}, {1.0, 2, 2}};
             plan.camera = {{0, {160, 90}, 1}, {0.4, {100, 60}, 1.6}};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        mirvo::testing::BundleSpec spec;
        spec.content = c.content;
        spec.width = 320;
        spec.height = 180;
        spec.fps = 30;
        spec.duration = 2;
        spec.webcam = c.webcam;
        const SessionBundle bundle =
            mirvo::testing::writeSyntheticBundle(dir.path() / "rec.mirvo", spec);
        EditPlan plan;
        plan.output = {320, 180, 30};
        plan.timeRemap = {{0, 2, 1}};
        for (const InputEvent& e : bundle.events) {
            if (e.kind == EventKind::move) plan.cursor.push_back({e.t, e.pos, "arrow"});
            if (e.kind == EventKind::click) plan.clicks.push_back({e.t, e.pos});
        }
        c.edit(plan);

        {
            // x264 gives the same stream for the same pictures only on one thread: its frame
            // threads under a rate cap make a movie that differs from run to run.
            const mirvo::testing::OneCore oneCore;
            ASSERT_TRUE(oneCore.kept());
            OfflineExporter(bundle, plan).exportTo(dir.path() / "export.mp4");
            composeOneByOne(bundle, plan, dir.path() / "plain.mp4");
        }
        const auto exported = decodedFrames(dir.path() / "export.mp4");
        const auto plain = decodedFrames(dir.path() / "plain.mp4");
        ASSERT_EQ(exported.size(), plain.size());
        ASSERT_EQ(exported.size(), std::size_t(OfflineExporter::frameCounts(plan).total()));
        for (std::size_t i = 0; i < plain.size(); ++i)
            ASSERT_TRUE(exported[i].image == plain[i].image) << "frame " << i;
    }
}

}  // namespace
