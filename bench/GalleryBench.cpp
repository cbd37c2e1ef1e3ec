// The Style pane's background gallery filling: its 62 preset previews and 20 wallpaper thumbnails
// (2560 × 1440 JPEG files written here), in a window tall enough to show every tile. Timed is the
// GUI thread's processor time (CLOCK_THREAD_CPUTIME_ID) while the gallery fills: from the gallery
// shown with its placeholders (every tile painted once) until every tile has painted its preview,
// beside the same renders and decodes done one after another on one thread in the same run. Making
// the gallery and its first paint, a one-time cost, is reported beside it ("first_paint_cpu_ms").
// Each round has a catalogue of its own, so no thumbnail is kept from the round before. Medians of
// interleaved rounds; the aim is a fill ratio of at most 0.1.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QThreadPool>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>

#include "app/model/AppModel.h"
#include "app/model/settings/WallpaperCatalog.h"
#include "app/model/system/WorkPool.h"
#include "app/model/tests/FakeClock.h"
#include "app/model/tests/ProbedModel.h"
#include "app/ui/inspector/BackgroundGallery.h"
#include "app/ui/inspector/GalleryThumb.h"
#include "bench/Comparison.h"
#include "core/BackgroundCatalog.h"
#include "core/tests/TempDir.h"
#include "render/BackgroundRenderer.h"

namespace {

namespace fs = std::filesystem;
using mirvo::app::BackgroundGallery;
using mirvo::app::GalleryThumb;
using mirvo::app::WallpaperCatalog;
using mirvo::bench::Comparison;
using mirvo::bench::Timing;

constexpr int kWallpapers = 20;
constexpr int kRounds = 7;
constexpr int kGiveUpMs = 120'000;

// Notes which of the watched widgets have had a paint event, and which have not painted since
// they were told their picture changed.
class PaintWatch final : public QObject {
  public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            painted.insert(watched);
            unpainted.erase(watched);
        }
        return false;
    }
    std::set<QObject*> painted;
    std::set<QObject*> unpainted;
};

// Photographs stand-ins: a gradient under soft shapes, so the JPEG holds detail to decode.
QString writeWallpapers(const fs::path& folder) {
    fs::create_directories(folder);
    for (int i = 0; i < kWallpapers; ++i) {
        QImage image(2560, 1440, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient fill(0, 0, 2560, 1440);
        fill.setColorAt(0, QColor::fromHsv((i * 37) % 360, 160, 200));
        fill.setColorAt(1, QColor::fromHsv((i * 37 + 140) % 360, 200, 60));
        painter.fillRect(image.rect(), fill);
        painter.setRenderHint(QPainter::Antialiasing);
        for (int k = 0; k < 40; ++k) {
            painter.setBrush(QColor::fromHsv((i * 17 + k * 29) % 360, 120, 230, 90));
            painter.setPen(Qt::NoPen);
            painter.drawEllipse(QPointF((k * 733 + i * 91) % 2560, (k * 397 + i * 53) % 1440),
                                60 + k * 7, 40 + k * 5);
        }
        painter.end();
        image.save(
            QString::fromStdString((folder / ("Wall " + std::to_string(i) + ".jpg")).string()),
            "JPG", 90);
    }
    return QString::fromStdString(folder.string());
}

void BM_GalleryFillAgainstOneThread(benchmark::State& state) {
    mirvo::testing::TempDir dir;
    ::setenv("XDG_DATA_HOME", (dir.path() / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (dir.path() / "config").c_str(), 1);
    fs::create_directories(dir.path() / "sessions");
    const QString walls = writeWallpapers(dir.path() / "walls");
    mirvo::app::testing::FakeClock clock;
    mirvo::app::FileWriter writer;
    mirvo::platform::FakePermissionProbe* probe = nullptr;
    std::unique_ptr<mirvo::app::AppModel> model =
        mirvo::app::testing::probedModel(clock, writer, dir.path(), dir.path() / "sessions", probe);

    bool gaveUp = false;
    std::size_t tiles = 0;
    std::vector<double> firstPaints;
    const auto fill = [&]() -> Timing {
        WallpaperCatalog catalogue(WallpaperCatalog::Roots{{walls}, {}, QSize(2560, 1440)},
                                   nullptr);
        catalogue.system();  // listed once per process, before any gallery shows
        BackgroundGallery::Services services;
        services.catalogue = &catalogue;
        const double made = mirvo::bench::threadSeconds();
        BackgroundGallery gallery(model->settingsStore(), services);
        gallery.resize(300, gallery.sizeHint().height());
        const QList<GalleryThumb*> thumbs = gallery.findChildren<GalleryThumb*>();
        tiles = std::size_t(thumbs.size());
        PaintWatch watch;
        for (GalleryThumb* thumb : thumbs) {
            thumb->installEventFilter(&watch);
            QObject::connect(thumb, &GalleryThumb::pictureChanged, &watch,
                             [&watch, thumb] { watch.unpainted.insert(thumb); });
        }
        QTimer giveUp;
        giveUp.setSingleShot(true);
        QObject::connect(&giveUp, &QTimer::timeout, [&] { gaveUp = true; });
        giveUp.start(kGiveUpMs);
        gallery.show();
        while (watch.painted.size() < tiles && !gaveUp)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const auto start = std::chrono::steady_clock::now();
        const double cpu = mirvo::bench::threadSeconds();
        firstPaints.push_back(cpu - made);
        // Every tile shows its picture: it has one and has painted since it came.
        const auto filled = [&] {
            for (const GalleryThumb* thumb : thumbs)
                if (!thumb->picture()) return false;
            return watch.unpainted.empty();
        };
        while (!filled() && !gaveUp) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const Timing timing{mirvo::bench::secondsSince(start), mirvo::bench::threadSeconds() - cpu};
        mirvo::app::workPool()->waitForDone();
        return timing;
    };
    const auto oneThread = [&]() -> Timing {
        WallpaperCatalog catalogue(WallpaperCatalog::Roots{{walls}, {}, QSize(2560, 1440)},
                                   nullptr);
        const auto& listed = catalogue.system();
        return mirvo::bench::timedOnThisThread([&] {
            for (const mirvo::BackgroundPreset& preset : mirvo::BackgroundCatalog::all())
                benchmark::DoNotOptimize(
                    mirvo::BackgroundRenderer::image(preset.background, 192, 120));
            for (const WallpaperCatalog::Wallpaper& wallpaper : listed)
                benchmark::DoNotOptimize(
                    mirvo::BackgroundRenderer::decode(wallpaper.path->toStdString(), 220));
        });
    };

    Comparison rounds;
    for (auto _ : state) {
        for (int k = 0; k < kRounds && !gaveUp; ++k) {
            Timing job, reference;
            if (k % 2) {
                job = fill();
                reference = oneThread();
            } else {
                reference = oneThread();
                job = fill();
            }
            rounds.add(job, reference);
        }
    }
    if (gaveUp || tiles != mirvo::BackgroundCatalog::all().size() + kWallpapers) {
        state.SkipWithError("the gallery did not show every preview");
        return;
    }
    rounds.report(state, "gallery_gui", "one_thread", "ms");
    state.counters["first_paint_cpu_ms"] = mirvo::bench::median(firstPaints) * 1000;
    std::printf(
        "gallery fill: GUI-thread CPU / one-thread renders = %.3f (aim <= 0.1); making "
        "and first paint %.1f ms CPU once\n",
        state.counters["cpu_x_one_thread"].value, state.counters["first_paint_cpu_ms"].value);
}

BENCHMARK(BM_GalleryFillAgainstOneThread)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
