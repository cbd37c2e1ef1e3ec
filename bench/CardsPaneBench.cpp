// The Cards pane after an accent change, with both cards on and a recording selected as in the
// editor: six design tiles and two previews render again. Timed is the processor time of the GUI
// thread alone (CLOCK_THREAD_CPUTIME_ID) spent by the pane: its answer to the settings change
// (its slots on settingsChanged, reported also alone as "pane_answer_cpu_ms"), then everything
// the GUI thread does until each picture has arrived and been painted; beside it the processor
// time of the same eight pictures (each render and its framing at the preview's size) made one
// after the other on one thread, in the same run. The renders belong on the pool: the aim is a
// ratio of at most 0.1. The model's own saving of the
// settings is not the pane's and is reported apart ("model_write_cpu_ms").
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEvent>
#include <QThreadPool>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/model/AppModel.h"
#include "app/model/system/WorkPool.h"
#include "app/model/tests/FakeClock.h"
#include "app/model/tests/ProbedModel.h"
#include "app/model/tests/TestBundles.h"
#include "app/ui/inspector/CardDesignPicker.h"
#include "app/ui/inspector/CardPreview.h"
#include "app/ui/inspector/CardsPane.h"
#include "bench/Comparison.h"
#include "core/tests/TempDir.h"

namespace {

namespace fs = std::filesystem;
using mirvo::app::AppModel;
using mirvo::app::AppSettings;
using mirvo::app::CardDesignPicker;
using mirvo::app::CardPreview;
using mirvo::app::CardsPane;
using mirvo::app::SettingsStore;
using mirvo::bench::Comparison;
using mirvo::bench::Timing;

constexpr int kRounds = 40;
constexpr int kPictures = 8;  // six tiles, two cards

void BM_CardsPaneAccentAgainstOneThread(benchmark::State& state) {
    mirvo::testing::TempDir dir;
    ::setenv("XDG_DATA_HOME", (dir.path() / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (dir.path() / "config").c_str(), 1);
    fs::create_directories(dir.path() / "sessions");
    mirvo::app::testing::FakeClock clock;
    mirvo::app::FileWriter writer;
    mirvo::platform::FakePermissionProbe* probe = nullptr;
    std::unique_ptr<AppModel> model =
        mirvo::app::testing::probedModel(clock, writer, dir.path(), dir.path() / "sessions", probe);
    // The pane reads the selected recording's title and app for the cards' automatic texts; the
    // library is read first, as at start, so that the recording is one it lists.
    model->refreshLibrary();
    model->selectSession(mirvo::app::testing::makeBundle(
        dir.path() / "sessions", "Demo.mirvo", mirvo::app::testing::meta("Demo", "Mirvo")));
    AppSettings settings = model->settingsStore().settings();
    settings.titleCard = true;
    settings.endCard = true;
    settings.titleCardText = "Shipping the new export";
    settings.endCardLine = "mirvo.example";
    model->settingsStore().setSettings(settings);

    // The pane's answer to a change runs between these two probes: the first is connected before
    // the pane's own slots, the second after them.
    double answerStart = 0;
    double answered = 0;
    QObject::connect(&model->settingsStore(), &SettingsStore::settingsChanged,
                     [&] { answerStart = mirvo::bench::threadSeconds(); });

    const AppSettings::DesktopPicture noDesktop = [] { return std::optional<std::string>(); };
    CardsPane::Services services;
    services.desktopPicture = noDesktop;
    CardsPane pane(*model, services);
    pane.resize(300, 1000);
    pane.show();

    QObject::connect(&model->settingsStore(), &SettingsStore::settingsChanged,
                     [&] { answered = mirvo::bench::threadSeconds() - answerStart; });

    std::vector<CardPreview*> previews = pane.designPicker()->previews();
    previews.push_back(pane.titlePreview());
    previews.push_back(pane.endPreview());
    // Previews told of their picture that have not painted since.
    struct PaintWatch final : QObject {
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Paint) unpainted.erase(watched);
            return false;
        }
        std::set<QObject*> unpainted;
    } watch;
    int arrived = 0;
    for (CardPreview* preview : previews) {
        preview->installEventFilter(&watch);
        QObject::connect(preview, &CardPreview::rendered, [&arrived, &watch, preview] {
            ++arrived;
            watch.unpainted.insert(preview);
        });
    }
    // Until each picture has arrived and been painted.
    const auto waitForPictures = [&] {
        while (arrived < kPictures || !watch.unpainted.empty())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    };
    waitForPictures();

    std::size_t accent = 0;
    const auto nextAccent = [&] {
        accent = (accent + 1) % CardsPane::kAccents.size();
        return std::string(CardsPane::kAccents[accent]);
    };
    std::vector<double> modelWrites;
    std::vector<double> answers;
    // The pane's share of an accent change; the model's saving is kept apart.
    const auto changeAccent = [&]() -> Timing {
        arrived = 0;
        AppSettings s = model->settingsStore().settings();
        s.cardAccentHex = nextAccent();
        const auto start = std::chrono::steady_clock::now();
        const double before = mirvo::bench::threadSeconds();
        model->settingsStore().setSettings(s);
        modelWrites.push_back(mirvo::bench::threadSeconds() - before - answered);
        answers.push_back(answered);
        const double waiting = mirvo::bench::threadSeconds();
        waitForPictures();
        return {mirvo::bench::secondsSince(start),
                answered + mirvo::bench::threadSeconds() - waiting};
    };
    // What the pane has made off the GUI thread for each picture: the render and its framing at
    // the size the preview shows it. The cards' texts are read once, here.
    const auto cards = model->currentCards();
    std::vector<QSize> frames;
    for (CardPreview* preview : previews) frames.push_back(preview->frameInPixels());
    const auto renderOnOneThread = [&] {
        const std::string hex = nextAccent();
        const AppSettings& s = model->settingsStore().settings();
        const mirvo::StyleSpec style = s.styleSpec(noDesktop);
        std::vector<mirvo::TextCard> shown;
        for (const auto& design : mirvo::TextCard::designs())
            shown.push_back(CardDesignPicker::sampleCard(std::string(design.id), hex));
        for (const auto& card : {cards.title, cards.end}) {
            shown.push_back(*card);
            shown.back().accentHex = hex;
        }
        for (std::size_t i = 0; i < shown.size(); ++i)
            benchmark::DoNotOptimize(
                CardPreview::framed(CardPreview::render(shown[i], style), frames[i], 1));
    };
    // On one of the pool's threads, where the pane's renders run. On the GUI thread the same
    // renders measure anywhere from as much to five times more from one run to the next: how
    // much picture memory its heap has handed back to the system since the round before, and
    // must take back page by page, differs with what else the thread did.
    const auto renderOnAPoolThread = [&] {
        // Not waitForDone(): that ends the pool's threads, and the pane would start new ones.
        std::promise<Timing> timing;
        mirvo::app::workPool()->start(
            [&] { timing.set_value(mirvo::bench::timedOnThisThread(renderOnOneThread)); });
        return timing.get_future().get();
    };

    Comparison rounds;
    for (auto _ : state) {
        for (int k = 0; k < kRounds; ++k) {
            Timing job, reference;
            if (k % 2) {
                job = changeAccent();
                reference = renderOnAPoolThread();
            } else {
                reference = renderOnAPoolThread();
                job = changeAccent();
            }
            rounds.add(job, reference);
        }
    }
    rounds.report(state, "pane_gui_thread", "one_thread", "ms");
    state.counters["pane_answer_cpu_ms"] = mirvo::bench::median(answers) * 1000;
    state.counters["model_write_cpu_ms"] = mirvo::bench::median(modelWrites) * 1000;
    mirvo::app::workPool()->waitForDone();
}

BENCHMARK(BM_CardsPaneAccentAgainstOneThread)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
