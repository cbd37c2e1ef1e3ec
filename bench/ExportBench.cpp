// Export of generated 60 s 1920×1080 60 fps recordings, timed in the same run as the plain ffmpeg
// transcode of the same "screen.mov" with the same encoder settings and no filters.
// "x_transcode" = export time / transcode time; "x_recode" = export time / the time to transcode
// the exported movie itself. Two recordings:
// - zoom: the small application zooming every 4 s, pointer and clicks; aim x_recode 1.15 or less.
// - text: a code editor of small monospaced text typed into now and then, the camera zooming in,
//   panning and zooming out with long still stretches between; aim processor time 1.15 and
//   elapsed time 1.2 times the transcode's or less, on every core and on two (the bench pins
//   itself, and the ffmpeg it starts inherits the pinning, with sched_setaffinity).
#include <benchmark/benchmark.h>

#include <sched.h>
#include <sys/resource.h>
#include <QProcess>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

#include "bench/Measure.h"
#include "platform/media/VideoEncoder.h"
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

// Seconds for ffmpeg to encode `input` to `output` with the exporter's encoder settings.
double transcodeSeconds(const std::filesystem::path& input, const std::filesystem::path& output,
                        const OutputSpec& spec) {
    const QString rate = QString::number(OfflineExporter::bitRate(spec));
    const QString cap = QString::number(2 * OfflineExporter::bitRate(spec));
    const auto start = Clock::now();
    QProcess ffmpeg;
    ffmpeg.start(
        QStringLiteral("ffmpeg"),
        QStringList{"-y", "-loglevel", "error", "-i", QString::fromStdString(input.string()),
                    "-c:v", "libx264", "-profile:v", "high", "-preset",
                    QString::fromLatin1(platform::kH264Preset), "-b:v", rate,
                    // the rate cap our encoder sets: twice the average over 2 s
                    "-maxrate", cap, "-bufsize", cap, "-pix_fmt", "yuv420p", "-color_primaries",
                    "bt709", "-color_trc", "bt709", "-colorspace", "bt709",
                    QString::fromStdString(output.string())});
    ffmpeg.waitForFinished(-1);
    const double elapsed = seconds(start);
    return ffmpeg.exitCode() == 0 ? elapsed : -1;
}

// Besides the transcode of the recording, the exported movie itself is transcoded the same way:
// zooming pictures cost the encoder more than the still screen they come from, so that run shows
// what the encoder alone needs for this content, and "x_recode" how far composing adds to it.
//
// A shared machine's speed drifts by a factor of two within minutes, so the three jobs run in
// turn for a few rounds; the ratios are medians of each round's ratio, the times medians of their
// own.
struct Round {
    double exportTime, transcodeTime, recodeTime;
    double exportCpu, transcodeCpu, recodeCpu;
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

void exportAgainstTranscode(benchmark::State& state, const Recording& rec) {
    constexpr int kRounds = 3;
    const auto exported = rec.dir / "export.mp4";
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
            if (r.transcodeTime < 0 || r.recodeTime < 0) {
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
    // Processor time, which a busy shared machine disturbs far less than elapsed time.
    counter("export_cpu_s", [](const Round& r) { return r.exportCpu; });
    counter("transcode_cpu_s", [](const Round& r) { return r.transcodeCpu; });
    counter("recode_cpu_s", [](const Round& r) { return r.recodeCpu; });
    counter("cpu_x_transcode", [](const Round& r) { return r.exportCpu / r.transcodeCpu; });
    counter("cpu_x_recode", [](const Round& r) { return r.exportCpu / r.recodeCpu; });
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
