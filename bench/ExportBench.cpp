// Export of generated 60 s 1920×1080 60 fps recordings, timed in the same run as the plain ffmpeg
// transcode of the same "screen.mov" with the same encoder settings and no filters, and as the
// ffmpeg filter graph that makes the nearest movie ffmpeg alone can: the recording zoomed and
// panned with zoompan along the plan's camera, inside a still frame of the background's colour.
// "x_transcode" = export time / transcode time; "x_recode" = export time / the time to transcode
// the exported movie itself; "x_peer" = export time / the filter graph's time. Two recordings:
// - zoom: the small application zooming every 4 s, pointer and clicks; aim x_recode 1.15 or less.
// - text: a code editor of small monospaced text typed into now and then, the camera zooming in,
//   panning and zooming out with long still stretches between; aim processor time 1.15 times the
//   transcode's or less, and elapsed time 0.85 times the filter graph's on two cores, 0.6 times
//   on every core (the bench pins itself, and the ffmpeg it starts inherits the pinning, with
//   sched_setaffinity).
#include <benchmark/benchmark.h>

#include <sched.h>
#include <sys/resource.h>
#include <QColor>
#include <QProcess>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "bench/Measure.h"
#include "platform/ImageFilters.h"
#include "platform/media/VideoEncoder.h"
#include "render/FrameCompositor.h"
#include "render/OfflineExporter.h"
#include "render/tests/fixtures/SyntheticBundle.h"

namespace {

using namespace mirvo;

using mirvo::bench::median;
using mirvo::bench::processorSeconds;
using Clock = std::chrono::steady_clock;

struct Recording {
    std::filesystem::path dir;
    SessionBundle bundle;
    EditPlan plan;
};

// Pointer samples and clicks as the planner would lay them: the recorded ones.
void pointerFromEvents(Recording& rec) {
    for (const InputEvent& e : rec.bundle.events) {
        if (e.kind == EventKind::move) rec.plan.cursor.push_back({e.t, e.pos, "arrow"});
        if (e.kind == EventKind::click) rec.plan.clicks.push_back({e.t, e.pos});
    }
}

// A 60 s 1920×1080 60 fps recording of the given content in a fresh temporary folder, its plan
// played straight through; the caller adds the camera.
Recording syntheticRecording(const char* folder, testing::BundleSpec::Content content) {
    Recording rec;
    rec.dir = std::filesystem::temp_directory_path() / folder;
    std::filesystem::remove_all(rec.dir);
    testing::BundleSpec spec;
    spec.content = content;
    spec.width = 1920;
    spec.height = 1080;
    spec.fps = 60;
    spec.duration = 60;
    rec.bundle = testing::writeSyntheticBundle(rec.dir / "bench.mirvo", spec);
    rec.plan.output = {1920, 1080, 60};
    rec.plan.timeRemap = {{0, 60, 1}};
    pointerFromEvents(rec);
    return rec;
}

const Recording& textRecording() {
    static const Recording r = [] {
        Recording rec =
            syntheticRecording("mirvo-export-bench-text", testing::BundleSpec::Content::codeEditor);
        // Like a plan: zoom in on the first typing, pan to the second, back out, still between.
        for (int c = 0; c * testing::kCodeEditorCycle < 60; ++c) {
            const testing::CodeEditorCycle cycle = testing::codeEditorCycle(c, 1920, 1080);
            rec.plan.camera.push_back({cycle.start, {960, 540}, 1.0});
            rec.plan.camera.push_back({cycle.start + 0.5, cycle.firstSpot, 1.8});
            rec.plan.camera.push_back({cycle.start + 6.0, cycle.secondSpot, 1.8});
            rec.plan.camera.push_back({cycle.start + 9.5, {960, 540}, 1.0});
        }
        return rec;
    }();
    return r;
}

const Recording& recording() {
    static const Recording r = [] {
        Recording rec = syntheticRecording("mirvo-export-bench", testing::BundleSpec::Content::app);
        // A zoom on every cycle's button, back to wide for the scroll.
        const auto layout = testing::syntheticLayout(1920, 1080);
        for (double base = 0; base < 60; base += 4) {
            rec.plan.camera.push_back({base, {960, 540}, 1.0});
            rec.plan.camera.push_back({base + 0.7, layout.button.center(), 1.9});
            rec.plan.camera.push_back({base + 2.4, {960, 540}, 1.0});
        }
        return rec;
    }();
    return r;
}

double seconds(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Seconds for ffmpeg to encode what `inputs` (its arguments before the encoder's) make to
// `output` with the exporter's encoder settings; -1 when ffmpeg fails.
double x264Seconds(const QStringList& inputs, const std::filesystem::path& output,
                   const OutputSpec& spec) {
    const QString rate = QString::number(OfflineExporter::bitRate(spec));
    const QString cap = QString::number(2 * OfflineExporter::bitRate(spec));
    const auto start = Clock::now();
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 QStringList{"-y", "-loglevel", "error"} + inputs +
                     QStringList{"-c:v", "libx264", "-profile:v", "high", "-preset",
                                 QString::fromLatin1(platform::kH264Preset), "-b:v", rate,
                                 // the rate cap our encoder sets: twice the average over 2 s
                                 "-maxrate", cap, "-bufsize", cap, "-pix_fmt", "yuv420p",
                                 "-color_primaries", "bt709", "-color_trc", "bt709", "-colorspace",
                                 "bt709", QString::fromStdString(output.string())});
    ffmpeg.waitForFinished(-1);
    const double elapsed = seconds(start);
    return ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0 ? elapsed : -1;
}

double transcodeSeconds(const std::filesystem::path& input, const std::filesystem::path& output,
                        const OutputSpec& spec) {
    return x264Seconds({"-i", QString::fromStdString(input.string())}, output, spec);
}

// A value of the camera over time for an ffmpeg expression of "it" (the input time): each
// keyframe's value reached in a straight line over kRamp seconds from the one before (or by the
// next keyframe, when that comes sooner), held until the next.
QString cameraExpression(const std::vector<CameraKeyframe>& keyframes,
                         double (*value)(const CameraKeyframe&)) {
    constexpr double kRamp = 0.8;
    if (keyframes.empty()) return QStringLiteral("0");
    const auto num = [](double v) { return QString::number(v, 'f', 4); };
    QString expr = num(value(keyframes.back()));
    for (std::size_t k = keyframes.size() - 1; k > 0; --k) {
        const double from = value(keyframes[k - 1]), to = value(keyframes[k]);
        const double t0 = keyframes[k].tOut;
        const double ramp = k + 1 < keyframes.size()
                                ? std::min(kRamp, std::max(keyframes[k + 1].tOut - t0, 1e-3))
                                : kRamp;
        expr = QStringLiteral("if(lt(it,%1),%2,if(lt(it,%3),%2+(%4)*(it-%1)/%5,%6))")
                   .arg(num(t0), num(from), num(t0 + ramp), num(to - from), num(ramp), expr);
    }
    return QStringLiteral("if(lt(it,%1),%2,%3)")
        .arg(num(keyframes.front().tOut), num(value(keyframes.front())), expr);
}

// ffmpeg's nearest filter graph to the export: the recording zoomed and panned with zoompan
// (d=1: one picture for each recorded one) along the plan's camera, placed where the export puts
// the unzoomed card, over a still frame of the background's mean colour. The card stays inside
// the frame: zoompan cannot grow past its output size, which only makes the peer's work lighter.
QStringList peerInputs(const Recording& rec) {
    const QSize source(static_cast<int>(rec.bundle.meta.pixelWidth),
                       static_cast<int>(rec.bundle.meta.pixelHeight));
    FrameCompositor compositor(rec.plan.output, rec.plan.style, source);
    const FrameCompositor::Card card =
        compositor.card({{source.width() / 2.0, source.height() / 2.0}, 1.0});
    // Even sizes and places, as 4:2:0 pictures need.
    const auto even = [](double v) { return 2 * static_cast<int>(std::lround(v / 2)); };
    const QColor frame = platform::areaAverage(compositor.background());
    const QString zoom =
        cameraExpression(rec.plan.camera, [](const CameraKeyframe& k) { return k.zoom; });
    const QString cx =
        cameraExpression(rec.plan.camera, [](const CameraKeyframe& k) { return k.center.x; });
    const QString cy =
        cameraExpression(rec.plan.camera, [](const CameraKeyframe& k) { return k.center.y; });
    const QString graph =
        QStringLiteral(
            "color=c=%1:s=%2x%3:r=%4[frame];"
            "[0:v]format=yuv420p,zoompan=z='max(1,%5)':x='max(0,min(iw-iw/zoom,(%6)-iw/zoom/2))':"
            "y='max(0,min(ih-ih/zoom,(%7)-ih/zoom/2))':d=1:s=%8x%9:fps=%4[card];"
            "[frame][card]overlay=%10:%11:shortest=1:format=yuv420")
            .arg(frame.name(), QString::number(rec.plan.output.width),
                 QString::number(rec.plan.output.height), QString::number(rec.plan.output.fps),
                 zoom, cx, cy, QString::number(even(card.w)), QString::number(even(card.h)))
            .arg(even(card.origin.x))
            .arg(even(card.origin.y));
    return {"-i", QString::fromStdString(rec.bundle.screenMovieURL().string()), "-filter_complex",
            graph};
}

// Besides the transcode of the recording, the exported movie itself is transcoded the same way:
// zooming pictures cost the encoder more than the still screen they come from, so that run shows
// what the encoder alone needs for this content, and "x_recode" how far composing adds to it.
//
// A shared machine's speed drifts by a factor of two within minutes, so the three jobs run in
// turn for a few rounds; the ratios are medians of each round's ratio, the times medians of their
// own.
struct Round {
    double exportTime, transcodeTime, recodeTime, peerTime;
    double exportCpu, transcodeCpu, recodeCpu, peerCpu;
};

template <typename F>
double medianOf(const std::vector<Round>& rounds, F value) {
    std::vector<double> values;
    for (const Round& r : rounds) values.push_back(value(r));
    return median(values);
}

// Pins this process, and what it starts later, to the first `cores` processors it may use, for
// its lifetime; 0 leaves it as it is.
class Pinning {
  public:
    explicit Pinning(int cores) {
        sched_getaffinity(0, sizeof(m_before), &m_before);
        if (cores <= 0) return;
        cpu_set_t pinned;
        CPU_ZERO(&pinned);
        for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < cores; ++cpu)
            if (CPU_ISSET(cpu, &m_before)) {
                CPU_SET(cpu, &pinned);
                ++taken;
            }
        sched_setaffinity(0, sizeof(pinned), &pinned);
    }
    ~Pinning() { sched_setaffinity(0, sizeof(m_before), &m_before); }
    Pinning(const Pinning&) = delete;
    Pinning& operator=(const Pinning&) = delete;

  private:
    cpu_set_t m_before;
};

// Rounds of each comparison: MIRVO_EXPORT_BENCH_ROUNDS, or 3.
int rounds() {
    const char* asked = std::getenv("MIRVO_EXPORT_BENCH_ROUNDS");
    const int n = asked ? std::atoi(asked) : 0;
    return n > 0 ? n : 3;
}

void exportAgainstTranscode(benchmark::State& state, const Recording& rec) {
    const int kRounds = rounds();
    const auto exported = rec.dir / "export.mp4";
    const QStringList peer = peerInputs(rec);
    std::vector<Round> rounds;
    for (auto _ : state) {
        for (int k = 0; k < kRounds; ++k) {
            Round r{};
            double cpu = processorSeconds(RUSAGE_SELF);
            const auto start = Clock::now();
            OfflineExporter(rec.bundle, rec.plan).exportTo(exported);
            r.exportTime = seconds(start);
            r.exportCpu = processorSeconds(RUSAGE_SELF) - cpu;
            cpu = processorSeconds(RUSAGE_CHILDREN);
            r.transcodeTime = transcodeSeconds(rec.bundle.screenMovieURL(),
                                               rec.dir / "transcode.mp4", rec.plan.output);
            r.transcodeCpu = processorSeconds(RUSAGE_CHILDREN) - cpu;
            cpu = processorSeconds(RUSAGE_CHILDREN);
            r.recodeTime = transcodeSeconds(exported, rec.dir / "recode.mp4", rec.plan.output);
            r.recodeCpu = processorSeconds(RUSAGE_CHILDREN) - cpu;
            cpu = processorSeconds(RUSAGE_CHILDREN);
            r.peerTime = x264Seconds(peer, rec.dir / "peer.mp4", rec.plan.output);
            r.peerCpu = processorSeconds(RUSAGE_CHILDREN) - cpu;
            if (r.transcodeTime < 0 || r.recodeTime < 0 || r.peerTime < 0) {
                state.SkipWithError("ffmpeg failed");
                return;
            }
            rounds.push_back(r);
        }
    }
    auto counter = [&](const char* name, auto value) {
        state.counters[name] = medianOf(rounds, value);
    };
    counter("export_s", [](const Round& r) { return r.exportTime; });
    counter("transcode_s", [](const Round& r) { return r.transcodeTime; });
    counter("recode_s", [](const Round& r) { return r.recodeTime; });
    counter("x_transcode", [](const Round& r) { return r.exportTime / r.transcodeTime; });
    counter("x_recode", [](const Round& r) { return r.exportTime / r.recodeTime; });
    counter("peer_s", [](const Round& r) { return r.peerTime; });
    counter("x_peer", [](const Round& r) { return r.exportTime / r.peerTime; });
    // Processor time, which a busy shared machine disturbs far less than elapsed time.
    counter("export_cpu_s", [](const Round& r) { return r.exportCpu; });
    counter("transcode_cpu_s", [](const Round& r) { return r.transcodeCpu; });
    counter("recode_cpu_s", [](const Round& r) { return r.recodeCpu; });
    counter("cpu_x_transcode", [](const Round& r) { return r.exportCpu / r.transcodeCpu; });
    counter("cpu_x_recode", [](const Round& r) { return r.exportCpu / r.recodeCpu; });
    counter("peer_cpu_s", [](const Round& r) { return r.peerCpu; });
    counter("cpu_x_peer", [](const Round& r) { return r.exportCpu / r.peerCpu; });
}

void BM_ExportAgainstTranscode(benchmark::State& state) {
    exportAgainstTranscode(state, recording());
}
BENCHMARK(BM_ExportAgainstTranscode)->Iterations(1)->Unit(benchmark::kSecond);

// Arguments: the processors to run on, 0 for all; and 1 for the recording filling the canvas
// edge to edge, the style where the encoder meets the same page of text as in the plain transcode.
void BM_TextExportAgainstTranscode(benchmark::State& state) {
    Recording rec = textRecording();
    rec.plan.style.fillsCanvas = state.range(1) != 0;
    const Pinning pinning(static_cast<int>(state.range(0)));
    exportAgainstTranscode(state, rec);
}
BENCHMARK(BM_TextExportAgainstTranscode)
    ->ArgsProduct({{0, 2}, {0, 1}})
    ->ArgNames({"cores", "fills"})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace
