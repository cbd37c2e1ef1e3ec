// The live preview against the jobs it must beat, each timed in the same run as its reference,
// rounds taken in turn and medians reported. Meant for two processors, as on a two-core machine:
// scripts/bench-preview runs it under `taskset -c 0,1`, which the ffmpeg it starts inherits; the
// "cores" counter says how many it had.
// - Proxy: the preview proxy of a generated 40 s 1920×1080 60 fps recording, beside ffmpeg
//   making the same proxy (960×540 yuv420p, area filter, BT.709, libx264 with every frame a key
//   frame, 8 Mbit/s). "x_ffmpeg" = proxy time / ffmpeg time; aim 1.2 or less.
// - Frame: one preview frame at 1280×720 (the exact proxy frame at a playhead 30 s in, camera,
//   overlays, composition) through the engine, against the time the offline exporter spends per
//   output frame exporting the same recording at 1920×1080. "x_export_frame"; aim 1/3 or less.
// - Re-plan: after a zoom edit on a generated one-hour recording, the time from the end of the
//   80 ms wait until the plan is applied with its zoom bars and cuts (the bundle through the
//   cache, planning, applying), against decoding that recording's "events.jsonl" once.
//   "x_decode"; aim below 1.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QThreadPool>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/model/edit/PlanInputs.h"
#include "app/model/library/BundleCache.h"
#include "app/model/system/WorkPool.h"
#include "app/model/tests/FakeClock.h"
#include "app/preview/LivePreviewEngine.h"
#include "app/preview/ProxyStore.h"
#include "bench/Comparison.h"
#include "bench/Measure.h"
#include "core/FileIO.h"
#include "core/Jsonl.h"
#include "planner/EditPlanner.h"
#include "render/OfflineExporter.h"
#include "render/tests/fixtures/SyntheticBundle.h"

namespace {

using namespace mirvo;
using namespace mirvo::app;
namespace fs = std::filesystem;
using mirvo::bench::Comparison;
using mirvo::bench::median;
using mirvo::bench::timed;
using mirvo::bench::Timing;

constexpr int kRounds = 3;
constexpr double kPlayhead = 30;

// A generated recording of the small application at 1920×1080 60 fps, in a fresh folder.
fs::path writeRecording(const char* folder, double duration, double masterDuration) {
    const fs::path dir = fs::temp_directory_path() / folder;
    fs::remove_all(dir);
    mirvo::testing::BundleSpec spec;
    spec.width = 1920;
    spec.height = 1080;
    spec.fps = 60;
    spec.duration = duration;
    spec.masterDuration = masterDuration;
    return mirvo::testing::writeSyntheticBundle(dir / "bench.mirvo", spec).url;
}

// 40 s: long enough for a playhead 30 s in.
const fs::path& recording() {
    static const fs::path bundle = writeRecording("mirvo-preview-bench", 40, 0);
    return bundle;
}

// An hour of events over a master of two seconds: the re-plan reads the events, never the
// pictures after the first.
const fs::path& hourRecording() {
    static const fs::path bundle = writeRecording("mirvo-preview-bench-hour", 3600, 2);
    return bundle;
}

// Runs the event loop until `done` holds, waiting for events rather than spinning beside the
// threads being measured; false after `limit` seconds.
bool waitFor(const std::function<bool()>& done, double limit) {
    const QDeadlineTimer deadline(static_cast<qint64>(limit * 1000));
    QTimer wake;  // bounds each wait, so the deadline is looked at
    wake.start(100);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// ---- Proxy ---------------------------------------------------------------------------------

// ffmpeg making the proxy as the store does: one scaler from the master's YUV straight to
// yuv420p, each picture at the master's own time.
bool ffmpegProxy(const fs::path& master, const fs::path& output) {
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 QStringList{"-y",
                             "-loglevel",
                             "error",
                             "-i",
                             QString::fromStdString(master.string()),
                             "-an",
                             "-vf",
                             "scale=960:540:flags=area:out_color_matrix=bt709:out_range=tv,"
                             "format=yuv420p",
                             "-fps_mode",
                             "passthrough",
                             "-c:v",
                             "libx264",
                             "-profile:v",
                             "high",
                             "-preset",
                             "veryfast",
                             "-g",
                             "1",
                             "-bf",
                             "0",
                             "-b:v",
                             "8M",
                             "-maxrate",
                             "16M",
                             "-bufsize",
                             "16M",
                             "-color_primaries",
                             "bt709",
                             "-color_trc",
                             "bt709",
                             "-colorspace",
                             "bt709",
                             QString::fromStdString(output.string())});
    ffmpeg.waitForFinished(-1);
    return ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

void BM_ProxyAgainstFfmpeg(benchmark::State& state) {
    const fs::path bundle = recording();
    const fs::path reference = bundle.parent_path() / "ffmpeg-proxy.mp4";
    Comparison rounds;
    for (auto _ : state) {
        for (int k = 0; k < kRounds; ++k) {
            fs::remove(bundle / "proxy.mp4");
            const Timing proxy = timed(RUSAGE_SELF, [&] { ProxyStore::ensure(bundle); });
            bool ok = true;
            const Timing ffmpeg =
                timed(RUSAGE_CHILDREN, [&] { ok = ffmpegProxy(bundle / "screen.mov", reference); });
            if (!ok) {
                state.SkipWithError("ffmpeg failed");
                return;
            }
            rounds.add(proxy, ffmpeg);
        }
    }
    rounds.report(state, "proxy", "ffmpeg");
}
BENCHMARK(BM_ProxyAgainstFfmpeg)->Iterations(1)->Unit(benchmark::kSecond);

// ---- The engine ----------------------------------------------------------------------------

// An engine on the fake clock, its frames and zoom bars counted as they arrive.
struct Preview {
    explicit Preview(std::shared_ptr<BundleCache> bundles) : engine(clock, std::move(bundles)) {
        QObject::connect(&engine, &LivePreviewEngine::frameChanged, [this](const QImage& frame) {
            if (!frame.isNull()) ++frames;
        });
        QObject::connect(&engine, &LivePreviewEngine::zoomBarsChanged, [this] { ++barChanges; });
    }

    // Loads `bundle` and waits for its proxy; the failure's text otherwise.
    std::optional<std::string> load(const fs::path& bundle) {
        engine.load(bundle);
        using Kind = LivePreviewEngine::State::Kind;
        if (!waitFor([this] { return engine.state().kind != Kind::empty; }, 5))
            return "the engine did not start loading";
        const auto settled = [this] {
            const Kind kind = engine.state().kind;
            return kind == Kind::ready || kind == Kind::failed;
        };
        if (!waitFor(settled, 600)) return "the proxy was not ready in time";
        if (engine.state().kind == Kind::failed) return engine.state().message.toStdString();
        return std::nullopt;
    }

    // Hands the engine `inputs` and ends its 80 ms wait; true once the plan is applied: the first
    // one, or one whose zoom bars changed.
    bool replan(const PreviewInputs& inputs) {
        const int before = barChanges;
        const bool first = !engine.plan();
        engine.update(inputs);
        clock.advance(0.08);
        return waitFor([&] { return barChanges != before || (first && engine.plan()); }, 120);
    }

    // Moves the playhead to `t`; true once its frame arrived.
    bool frameAt(double t) {
        const int before = frames;
        engine.setTOut(t);
        return waitFor([&] { return frames != before; }, 60);
    }

    // Lets what a load or a plan started in the background (the waveform, the thumbnails, the
    // frame the apply asked for) end before the next job is timed.
    static void settle() {
        for (int pass = 0; pass < 2; ++pass) {
            workPool()->waitForDone();
            waitFor([] { return false; }, 0.25);
        }
    }

    mirvo::app::testing::FakeClock clock;
    LivePreviewEngine engine;
    int frames = 0;
    int barChanges = 0;
};

PreviewInputs defaultInputs() {
    PreviewInputs inputs;
    inputs.settings = AppSettings{};
    return inputs;
}

// The export of `bundle` with the settings the preview was given, as the model plans it.
EditPlan exportPlan(const SessionBundle& bundle, const PreviewInputs& preview) {
    EditPlanner::Inputs in;
    in.events = bundle.events;
    in.meta = bundle.meta;
    in.config = PlanInputs::planConfig(preview.settings);
    in.overrides = preview.overrides;
    in.output = PlanInputs::exportOutput(preview.settings);
    in.style = preview.settings.styleSpec({});
    EditPlan plan = EditPlanner::plan(in);
    PlanInputs::finishExportPlan(plan, preview.settings, {});
    return plan;
}

void BM_PreviewFrameAgainstExportFrame(benchmark::State& state) {
    constexpr int kFrames = 20;
    const fs::path bundle = recording();
    Preview preview(std::make_shared<BundleCache>());
    if (const auto failure = preview.load(bundle)) {
        state.SkipWithError(failure->c_str());
        return;
    }
    const PreviewInputs inputs = defaultInputs();
    if (!preview.replan(inputs) || !preview.engine.plan()) {
        state.SkipWithError("the preview was never planned");
        return;
    }
    preview.settle();
    const EditPlan plan = exportPlan(SessionBundle::load(bundle), inputs);
    const auto exportFrames = static_cast<double>(OfflineExporter::frameCounts(plan).total());
    const fs::path exported = bundle.parent_path() / "export.mp4";

    Comparison rounds;
    for (auto _ : state) {
        for (int k = 0; k < kRounds; ++k) {
            const Timing whole = timed(RUSAGE_SELF, [&] {
                OfflineExporter(SessionBundle::load(bundle), plan).exportTo(exported);
            });
            // Two playheads half a second apart in turn: each frame is a seek and a composition
            // of its own, as when scrubbing.
            std::vector<double> elapsed, cpu;
            for (int f = 0; f < kFrames; ++f) {
                bool arrived = false;
                const Timing one = timed(
                    RUSAGE_SELF, [&] { arrived = preview.frameAt(kPlayhead + 0.5 * (f % 2)); });
                if (!arrived) {
                    state.SkipWithError("a frame never arrived");
                    return;
                }
                elapsed.push_back(one.elapsed);
                cpu.push_back(one.cpu);
            }
            rounds.add({median(elapsed), median(cpu)},
                       {whole.elapsed / exportFrames, whole.cpu / exportFrames});
        }
    }
    rounds.report(state, "frame", "export_frame", "ms");
    state.counters["frame_width"] = preview.engine.frame().width();
    state.counters["frame_height"] = preview.engine.frame().height();
}
BENCHMARK(BM_PreviewFrameAgainstExportFrame)->Iterations(1)->Unit(benchmark::kSecond);

void BM_ReplanAgainstEventDecoding(benchmark::State& state) {
    const fs::path bundle = hourRecording();
    const auto bundles = std::make_shared<BundleCache>();
    Preview preview(bundles);
    if (const auto failure = preview.load(bundle)) {
        state.SkipWithError(failure->c_str());
        return;
    }
    PreviewInputs inputs = defaultInputs();
    if (!preview.replan(inputs) || preview.engine.zoomBars().empty()) {
        state.SkipWithError("the first plan has no zoom to edit");
        return;
    }
    preview.settle();
    const double zoomed = preview.engine.zoomBars().front().sourceTime;

    Comparison rounds;
    for (auto _ : state) {
        for (int k = 0; k < kRounds; ++k) {
            // Another level each round, so that each re-plan changes the plan.
            inputs.overrides.zoomEdits = {{zoomed, std::nullopt, std::nullopt, 1.6 + 0.2 * k}};
            bool applied = false;
            const Timing replan = timed(RUSAGE_SELF, [&] { applied = preview.replan(inputs); });
            if (!applied) {
                state.SkipWithError("the re-plan was never applied");
                return;
            }
            preview.settle();
            std::size_t events = 0;
            const Timing decode = timed(RUSAGE_SELF, [&] {
                events = JSONL::decode<InputEvent>(readFile(bundle / "events.jsonl")).size();
            });
            benchmark::DoNotOptimize(events);
            rounds.add(replan, decode);
        }
    }
    rounds.report(state, "replan", "decode");
    // 1: the hour's events were decoded once, for the first plan.
    state.counters["parses"] = bundles->parses();
}
BENCHMARK(BM_ReplanAgainstEventDecoding)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
