// A recording an hour long whose "overrides.json" holds thousands of zoom corrections of every kind
// the user makes (zooms added, planned zooms edited, moved, switched off and deleted, edits of
// zooms that no longer exist, trims), as the application meets it:
// - engine: the planner on the recording with and without the corrections, and the zoom lane's
//   bars made from that plan, each the median of interleaved rounds;
// - model: the recording selected through the application model with its live preview and the
//   edit timeline (offscreen), then a zoom deleted, one added, one dragged and the drag undone;
//   for each step the processor time the GUI thread spent until the new plan was applied, what it
//   started had finished and the timeline was painted, the longest stall of the GUI thread (a
//   watchdog probe every millisecond), and the elapsed time.
// Run on two processors and on all: `taskset -c 0,1 mirvo_overrides_bench [engine|model|both]
// [added zooms]` (one part only when named; 1500 added zooms unless said).
#include <QApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/model/AppModel.h"
#include "app/model/edit/SavedOverrides.h"
#include "app/model/library/BundleCache.h"
#include "app/model/render/FileWriter.h"
#include "app/model/settings/UserDefaults.h"
#include "app/model/system/Clock.h"
#include "app/model/system/WorkPool.h"
#include "app/preview/LivePreviewEngine.h"
#include "app/preview/TimelineData.h"
#include "app/ui/timeline/EditTimeline.h"
#include "app/ui/timeline/TimelineSources.h"
#include "bench/Measure.h"
#include "bench/StallWatch.h"
#include "core/FileIO.h"
#include "core/Json.h"
#include "core/SessionBundle.h"
#include "planner/EditPlanner.h"
#include "platform/FakePermissionProbe.h"
#include "render/tests/fixtures/SyntheticBundle.h"

namespace {

using namespace mirvo;
using namespace mirvo::app;
namespace fs = std::filesystem;
using mirvo::bench::median;
using mirvo::bench::StallWatch;
using mirvo::bench::threadSeconds;

constexpr double kHour = 3600;
constexpr int kEngineRounds = 3;
constexpr int kAddedZooms = 1500;
constexpr double kStepLimit = 600;  // seconds a step may take before the bench gives up

// ---- The recording and its corrections ----------------------------------------------------------

// An hour of the small application's script over a master of two seconds: the planner reads the
// events, the preview a proxy of the two seconds.
fs::path writeHour(const fs::path& dir) {
    mirvo::testing::BundleSpec spec;
    spec.duration = kHour;
    spec.masterDuration = 2;
    return mirvo::testing::writeSyntheticBundle(dir / "Hour.mirvo", spec).url;
}

EditPlanner::Inputs plannerInputs(const SessionBundle& bundle, Overrides overrides) {
    EditPlanner::Inputs in;
    in.meta = bundle.meta;
    in.output = {1280, 720, 30};
    in.overrides = std::move(overrides);
    return in;
}

// What a user who went through the whole hour might have left: every planned zoom touched in
// turn (edited, moved, held, switched off, deleted), zooms added between them, and edits of zooms
// a later change of settings no longer plans.
EditState largeEdit(const std::vector<FocusMoment>& planned, int addedCount) {
    EditState state = EditState::untouched(kHour);
    state.trimStart = 12;
    state.trimEnd = kHour - 10;
    for (std::size_t i = 0; i < planned.size(); ++i) {
        const double t = planned[i].sourceTime;
        Overrides::ZoomEdit edit{.sourceTime = t};
        switch (i % 6) {
            case 0:
                edit.level = 1.6;
                break;
            case 1:
                edit.newSourceTime = t + 0.5;
                break;
            case 2:
                edit.hold = 2.5;
                break;
            case 3:
                state.disabledZooms.insert(t);
                continue;
            case 4:
                state.deletedZooms.insert(t);
                continue;
            default:
                continue;
        }
        state.zoomEdits.emplace(t, edit);
    }
    std::mt19937 random(7);
    std::uniform_real_distribution<double> anywhere(0, kHour);
    for (int k = 0; k < addedCount; ++k) {
        const double t = std::round(anywhere(random) * 1000) / 1000;
        state.addedZooms.push_back({t, t, 1.5, k % 2 ? 1.6 : 1.9});
    }
    for (int k = 0; k < 300; ++k) {
        const double t = std::round(anywhere(random) * 1000) / 1000;
        state.zoomEdits.emplace(t, Overrides::ZoomEdit{.sourceTime = t, .level = 2.1});
    }
    return state;
}

// ---- Engine ------------------------------------------------------------------------------------

void engine(const SessionBundle& bundle, const EditState& state) {
    const Overrides overrides = currentOverrides(state, kHour);
    const EditPlanner::Inputs plain = plannerInputs(bundle, {});
    const EditPlanner::Inputs edited = plannerInputs(bundle, overrides);
    std::vector<double> plainTimes, editedTimes, barTimes;
    std::vector<LivePreviewEngine::ZoomBar> bars;
    std::string planned;
    for (int round = 0; round < kEngineRounds; ++round) {
        double start = threadSeconds();
        const EditPlan a = EditPlanner::plan(plain, bundle.events);
        plainTimes.push_back(threadSeconds() - start);

        start = threadSeconds();
        const EditPlan b = EditPlanner::plan(edited, bundle.events);
        editedTimes.push_back(threadSeconds() - start);

        const RemapCurve remap(b.timeRemap, kPlanRampDuration);
        start = threadSeconds();
        bars = timeline::zoomBars(b, remap, remap.outputDuration(), overrides);
        barTimes.push_back(threadSeconds() - start);
        planned = json::encode(b);
    }
    // Builds that plan alike print the same digest.
    std::uint64_t digest = 14695981039346656037ull;
    const auto mix = [&digest](const void* bytes, std::size_t size) {
        for (std::size_t k = 0; k < size; ++k)
            digest = (digest ^ static_cast<const unsigned char*>(bytes)[k]) * 1099511628211ull;
    };
    mix(planned.data(), planned.size());
    for (const LivePreviewEngine::ZoomBar& bar : bars) {
        const double numbers[] = {bar.sourceTime, bar.effTime, bar.tOut, bar.tOutEnd, bar.zoom};
        const bool flags[] = {bar.enabled, bar.added, bar.edited};
        mix(numbers, sizeof numbers);
        mix(flags, sizeof flags);
    }
    std::printf("engine, one hour, %zu events:\n", bundle.events.size());
    std::printf("  plan without corrections: %9.1f ms\n", median(plainTimes) * 1e3);
    std::printf("  plan with the corrections: %8.1f ms\n", median(editedTimes) * 1e3);
    std::printf("  zoom lane's %zu bars:     %9.1f ms\n", bars.size(), median(barTimes) * 1e3);
    std::printf("  digest of the plan and the bars: %016llx\n",
                static_cast<unsigned long long>(digest));
}

// ---- Model -------------------------------------------------------------------------------------

// Runs the event loop until `done` holds; false after the limit.
bool pumpUntil(const std::function<bool()>& done) {
    const QDeadlineTimer deadline(static_cast<qint64>(kStepLimit * 1000));
    QTimer wake;
    wake.start(50);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

struct Steps {
    std::atomic<int> current{-1};
    std::vector<std::string> names;
    std::vector<double> processor, elapsed;
};

bool model(const fs::path& sessions, const fs::path& bundle) {
    SystemClock clock;
    FileWriter writer;
    auto bundles = std::make_shared<BundleCache>();
    auto previewEngine = std::make_unique<LivePreviewEngine>(clock, bundles);
    LivePreviewEngine& preview = *previewEngine;
    AppModel model(
        AppServices{.clock = clock,
                    .fileWriter = writer,
                    .userDefaults = std::make_unique<UserDefaults>(
                        QString::fromStdString((sessions.parent_path() / "Mirvo.conf").string())),
                    .preview = std::move(previewEngine),
                    .hotkeys = nullptr,
                    .updates = nullptr,
                    .permissionProbe = std::make_unique<platform::FakePermissionProbe>(),
                    .bundles = bundles},
        sessions);
    LiveTimelineEngine timelineEngine(preview);
    LiveTimelineModel timelineModel(model);
    EditTimeline timeline(timelineEngine, timelineModel);
    timeline.resize(1200, timeline.sizeHint().height());
    QImage canvas(timeline.size(), QImage::Format_ARGB32_Premultiplied);

    Steps steps;
    StallWatch watch(steps.current);
    watch.start();
    bool ok = true;
    const auto step = [&](const std::string& name, const std::function<void()>& action) {
        if (!ok) return;
        steps.names.push_back(name);
        steps.current = static_cast<int>(steps.names.size()) - 1;
        const int applied = preview.plansApplied();
        const auto began = std::chrono::steady_clock::now();
        const double cpu = threadSeconds();
        action();
        // Until the plan is applied and what it started (waveform, filmstrip) is done.
        ok = pumpUntil([&] {
            return preview.plansApplied() > applied && workPool()->activeThreadCount() == 0;
        });
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        timeline.paint(painter, canvas.rect(), 1);
        painter.end();
        steps.processor.push_back(threadSeconds() - cpu);
        steps.elapsed.push_back(mirvo::bench::secondsSince(began));
        if (!ok) std::fprintf(stderr, "mirvo_overrides_bench: %s: no plan\n", name.c_str());
        steps.current = -1;
    };

    // The recording comes into the library as a finished take does, and the library selects it.
    if (!pumpUntil([&] { return !model.libraryScanning(); })) return false;
    fs::rename(bundle, sessions / bundle.filename());
    step("select the recording", [&] { model.refreshLibrary(); });
    const std::size_t shown = preview.zoomBars().size();
    double target = 0, added = kHour / 2 + 0.25;
    if (ok && shown > 0) target = preview.zoomBars()[shown / 2].sourceTime;
    step("delete a zoom", [&] { model.editSession().deleteZoom(target); });
    step("add a zoom", [&] { model.addZoom(added); });
    step("drag the added zoom", [&] { model.editSession().moveZoom(added, added + 1); });
    step("undo the drag", [&] { model.editSession().undoManager().undo(); });
    watch.stop();
    workPool()->waitForDone();

    std::printf("model, %zu zoom bars on the timeline:\n", shown);
    std::printf("  %-22s %12s %14s %10s\n", "step", "GUI cpu ms", "longest stall", "elapsed s");
    const std::vector<StallWatch::Stall> stalls = watch.stalls();
    for (std::size_t k = 0; k < steps.processor.size(); ++k) {
        double longest = 0;
        for (const StallWatch::Stall& s : stalls)
            if (s.step == static_cast<int>(k)) longest = std::max(longest, s.ms);
        std::printf("  %-22s %12.1f %11.1f ms %10.2f\n", steps.names[k].c_str(),
                    steps.processor[k] * 1e3, longest, steps.elapsed[k]);
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication qt(argc, argv);
    std::random_device random;
    const fs::path dir =
        fs::temp_directory_path() / ("mirvo-overrides-bench-" + std::to_string(random()));
    ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (dir / "cache").c_str(), 1);
    fs::create_directories(dir / "sessions");
    int status = 0;
    {
        const fs::path bundle = writeHour(dir);
        const SessionBundle loaded = SessionBundle::load(bundle);
        const EditPlan planned = EditPlanner::plan(plannerInputs(loaded, {}), loaded.events);
        const int addedCount = argc > 2 ? std::atoi(argv[2]) : kAddedZooms;
        const EditState state =
            largeEdit(planned.focusMoments.value_or(std::vector<FocusMoment>{}), addedCount);
        std::printf(
            "overrides: %zu planned zooms; %zu edited, %zu switched off, %zu deleted, %zu "
            "added\n",
            planned.focusMoments ? planned.focusMoments->size() : 0, state.zoomEdits.size(),
            state.disabledZooms.size(), state.deletedZooms.size(), state.addedZooms.size());
        replaceFile(overridesFile(bundle), *encodeOverridesFile(state));
        const std::string only = argc > 1 ? argv[1] : "";
        if (only != "model") engine(loaded, state);
        if (only != "engine" && !model(dir / "sessions", bundle)) status = 1;
    }
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    return status;
}
