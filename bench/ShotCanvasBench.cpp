// One drag step on the screenshot editor's canvas, as a mouse move runs it: the move handed to
// the editor (an arrow's end follows the pointer) and the canvas painted again, offscreen, in a
// canvas the size of the editor window's. A 1600 × 20000 scrolling capture beside a 1600 × 1000
// screen, each with a dozen marks of every kind spread over it; rounds alternate the two, and
// medians and the ratio ("x_screen", goal: under 2) are reported. Beside it, a change of look,
// which makes the frame around the whole picture again on the work pool: the window's thread's
// share ("tall_ms", "screen_ms") and the time until the new look is shown ("tall_shown_ms",
// "screen_shown_ms"). And the editor opening on a window screenshot: made, shown and painted
// once on the window's thread ("opened_ms", its processor time "opened_cpu_ms"), and until its
// frame has come and is painted ("framed_ms").
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <QApplication>
#include <QEventLoop>
#include <QMouseEvent>
#include <QPainter>
#include <memory>
#include <utility>

#include "app/screenshot/ShotEditor.h"
#include "app/ui/screenshot/ScreenshotEditorWindow.h"
#include "app/ui/screenshot/ShotCanvas.h"
#include "bench/Comparison.h"
#include "bench/Measure.h"
#include "bench/ScreenPicture.h"

namespace {

using namespace mirvo;
using namespace mirvo::app;

constexpr int kWidth = 1600, kScreenHeight = 1000, kTallHeight = 20000;

ShotStyle look() {
    return {StyleSpec::Background::linearGradient("#2A2E3D", "#0C0E14"), 0.055, 18, 0.5, false};
}

// A scrolling capture: screens stitched one below the other.
QImage tallPicture() {
    const QImage screen = screenPicture(kWidth, kScreenHeight);
    QImage tall(kWidth, kTallHeight, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&tall);
    for (int y = 0; y < kTallHeight; y += kScreenHeight) painter.drawImage(0, y, screen);
    return tall;
}

// An editor on `picture` with marks of every kind spread down it, in a canvas shown offscreen,
// its arrow tool pressed near the top left of the picture.
struct Canvas {
    std::unique_ptr<ShotEditor> editor;
    std::unique_ptr<ShotCanvas> canvas;
    QPointF press;

    explicit Canvas(const QImage& picture) {
        editor = std::make_unique<ShotEditor>(picture, 1, look());
        const QSizeF size = picture.size();
        const CanvasMap whole{QRectF(QPointF(), size), 1, 0, QRectF(QPointF(), size)};
        int i = 0;
        for (const Annotation::Kind kind : Annotation::allKinds) {
            const QPointF a(100 + (i * 131) % (kWidth - 600),
                            (i + 0.5) * size.height() / double(Annotation::allKinds.size()));
            const QPointF b = a + QPointF(320, 180);
            editor->selectTool(EditorTool::draw(kind));
            editor->dragChanged(a, a, whole);
            editor->dragChanged(a, b, whole);
            editor->dragEnded(a, b, whole);
            if (kind == Annotation::Kind::text) {
                editor->setTextInput(QStringLiteral("Step %1").arg(i));
                editor->commitText();
            }
            ++i;
        }
        editor->selectTool(EditorTool::draw(Annotation::Kind::arrow));
        // The window's canvas: 1040 × 720 less the toolbar and the looks bar.
        canvas = std::make_unique<ShotCanvas>(*editor);
        canvas->resize(1040, 600);
        canvas->show();
        QApplication::processEvents();
        press = canvas->canvasMap().toCanvas({300, 200});
        send(QEvent::MouseButtonPress, press);
        canvas->repaint();
    }
    ~Canvas() { send(QEvent::MouseButtonRelease, press); }

    void send(QEvent::Type type, QPointF at) {
        QMouseEvent event(type, at, canvas->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(canvas.get(), &event);
    }
    // One mouse move of the drag and the paint it asks for.
    void step(int n) {
        send(QEvent::MouseMove, press + QPointF(40 + n % 200, 30 + n % 50));
        canvas->repaint();
    }
};

void BM_CanvasDragStep(benchmark::State& state) {
    Canvas tall(tallPicture());
    Canvas screen(screenPicture(kWidth, kScreenHeight));
    bench::Comparison comparison;
    int n = 0;
    for (auto _ : state) {
        const bench::Timing tallStep = bench::timed(RUSAGE_SELF, [&] { tall.step(n); });
        const bench::Timing screenStep = bench::timed(RUSAGE_SELF, [&] { screen.step(n); });
        comparison.add(tallStep, screenStep);
        ++n;
    }
    comparison.report(state, "tall", "screen", "ms");
}
BENCHMARK(BM_CanvasDragStep)->Iterations(30)->Unit(benchmark::kMillisecond);

// A look chosen and the canvas painted again, then painted once more when the frame around the
// picture, made anew once, has come.
void BM_CanvasLookChange(benchmark::State& state) {
    Canvas tall(tallPicture());
    Canvas screen(screenPicture(kWidth, kScreenHeight));
    const ShotStyle looks[] = {look(),
                               {StyleSpec::Background::color("#F2F2F2"), 0.03, 10, 0.3, false}};
    bench::Comparison onThread, untilShown;
    int n = 0;
    const auto change = [&](Canvas& canvas) {
        bench::Timing chosen;
        const bench::Timing shown = bench::timed(RUSAGE_SELF, [&] {
            // The window's thread's own processor time: the pool's work runs beside it.
            chosen = bench::timedOnThisThread([&] {
                canvas.editor->chooseLook(looks[n % 2], QStringLiteral("bench"));
                canvas.canvas->repaint();
            });
            while (canvas.editor->framing()) {
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
                canvas.canvas->repaint();
            }
        });
        return std::pair{chosen, shown};
    };
    for (auto _ : state) {
        ++n;
        const auto [tallChosen, tallShown] = change(tall);
        const auto [screenChosen, screenShown] = change(screen);
        onThread.add(tallChosen, screenChosen);
        untilShown.add(tallShown, screenShown);
    }
    untilShown.report(state, "tall_shown", "screen_shown", "ms");
    onThread.report(state, "tall", "screen", "ms");
}
BENCHMARK(BM_CanvasLookChange)->Iterations(6)->Unit(benchmark::kMillisecond);

// The editor opening on a screenshot of a 1200 × 760 window under the look the settings give.
void BM_EditorOpens(benchmark::State& state) {
    const QImage shot = screenPicture(1200, 760);
    std::vector<double> opened, openedCpu, framed;
    for (auto _ : state) {
        std::unique_ptr<ScreenshotEditorWindow> window;
        bench::Timing open;
        const bench::Timing whole = bench::timed(RUSAGE_SELF, [&] {
            open = bench::timedOnThisThread([&] {
                window = std::make_unique<ScreenshotEditorWindow>(shot, 1, AppSettings{});
                window->show();
                QCoreApplication::processEvents();
                window->grab();
            });
            while (window->editor().framing()) {
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
                window->grab();
            }
        });
        window.reset();
        QCoreApplication::processEvents();
        opened.push_back(open.elapsed * 1000);
        openedCpu.push_back(open.cpu * 1000);
        framed.push_back(whole.elapsed * 1000);
    }
    state.counters["opened_ms"] = bench::median(opened);
    state.counters["opened_cpu_ms"] = bench::median(openedCpu);
    state.counters["framed_ms"] = bench::median(framed);
    state.counters["cores"] = bench::processors();
}
BENCHMARK(BM_EditorOpens)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace
