// The application model's export of a generated 60 s 1920×1080 60 fps recording with music, end to
// end (gathering the inputs, loading the bundle, the beat of the music, the framing hints from
// their cache file, planning, "editplan.json", the export with a queued progress report per frame,
// and the result back on the GUI thread), timed in the same run as the offline exporter alone on
// the plan that render wrote. "x_exporter" = render time / exporter time; aim 1.1 or less.
//
// The framing analysis runs once before the rounds, when the recording is selected, and leaves its
// cache file: a render of a recording the user has looked at finds it there too.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <QCoreApplication>
#include <QEventLoop>
#include <QThreadPool>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

#include "app/model/AppModel.h"
#include "app/model/analyses/OnDeviceAnalyses.h"
#include "app/model/system/WorkPool.h"
#include "app/model/tests/FakeClock.h"
#include "bench/Comparison.h"
#include "core/FileIO.h"
#include "core/Json.h"
#include "platform/media/AacWriter.h"
#include "render/OfflineExporter.h"
#include "render/tests/fixtures/SyntheticBundle.h"

namespace {

using namespace mirvo;
using namespace mirvo::app;
namespace fs = std::filesystem;
using mirvo::bench::Comparison;
using mirvo::bench::timed;
using mirvo::bench::Timing;

constexpr double kSeconds = 60;

// A minute of stereo music at 120 beats a minute: a short decaying tone on every beat over a
// quiet hum, so the beat detector has something to find.
void writeMusic(const fs::path& file) {
    constexpr int kRate = 48000;
    std::vector<float> samples(static_cast<std::size_t>(kSeconds * kRate));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double sinceBeat = std::fmod(t, 0.5);
        samples[i] = static_cast<float>(0.05 * std::sin(2 * M_PI * 110 * t) +
                                        0.6 * std::exp(-sinceBeat * 30) *
                                            std::sin(2 * M_PI * 880 * sinceBeat));
    }
    const std::span<const float> channel(samples);
    const std::span<const float> channels[] = {channel, channel};
    platform::writeAacFile(file, channels, kRate, 192'000);
}

void BM_RenderAgainstExporter(benchmark::State& state) {
    constexpr int kRounds = 3;
    const fs::path dir = fs::temp_directory_path() / "mirvo-render-bench";
    fs::remove_all(dir);
    const fs::path sessions = dir / "sessions";
    // The model's settings file and user defaults stay in the bench's folder.
    ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);

    mirvo::testing::BundleSpec spec;
    spec.width = 1920;
    spec.height = 1080;
    spec.fps = 60;
    spec.duration = kSeconds;
    const SessionBundle bundle =
        mirvo::testing::writeSyntheticBundle(sessions / "bench.mirvo", spec);
    writeMusic(bundle.url / "music.m4a");

    app::testing::FakeClock clock;
    FileWriter writer;
    AppModel model(
        AppServices{
            clock, writer,
            std::make_unique<UserDefaults>(QString::fromStdString((dir / "Mirvo.conf").string())),
            nullptr, nullptr, nullptr, nullptr, nullptr, std::make_unique<OnDeviceAnalyses>()},
        sessions);
    AppSettings settings = model.settingsStore().settings();
    settings.fps = 60;
    model.settingsStore().setSettings(settings);
    model.selectSession(bundle.url);
    // The selection's analyses (framing, and a semantic read that finds no model server).
    workPool()->waitForDone();
    QCoreApplication::processEvents();

    Comparison rounds;
    for (auto _ : state) {
        for (int k = 0; k < kRounds; ++k) {
            QEventLoop loop;
            const auto ended = QObject::connect(&model.status(), &AppStatus::phaseChanged, [&] {
                if (model.status().phase().kind == AppModel::Phase::Kind::idle) loop.quit();
            });
            const Timing render = timed(RUSAGE_SELF, [&] {
                model.exportJobs().render();
                loop.exec();
            });
            QObject::disconnect(ended);
            if (model.status().errorMessage()) {
                state.SkipWithError(model.status().errorMessage()->toStdString().c_str());
                return;
            }

            const auto plan = json::decode<EditPlan>(readFile(bundle.editPlanURL()));
            const Timing exporter = timed(RUSAGE_SELF, [&] {
                OfflineExporter(SessionBundle::load(bundle.url), plan).exportTo(dir / "alone.mp4");
            });
            rounds.add(render, exporter);
        }
    }
    rounds.report(state, "render", "exporter");
    fs::remove_all(dir);
}
BENCHMARK(BM_RenderAgainstExporter)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
