// One frame of the live preview shown in the detail view, repainted as playback does, offscreen:
// the picture under the shadow the view draws (a nine-patch beneath the pane), and under the
// effect it replaced (QGraphicsDropShadowEffect on the pane), each beside the same pane without a
// shadow. Rounds alternate the three; medians and the ratios ("x_noShadow") are reported. Goal:
// the shadow within 1.1x of no shadow.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <QApplication>
#include <QPainter>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>

#include "app/model/system/Clock.h"
#include "app/preview/LivePreviewEngine.h"
#include "app/ui/kit/ShadowUnderlay.h"
#include "app/ui/kit/Theme.h"
#include "app/ui/main/LivePreviewPane.h"
#include "bench/Comparison.h"
#include "bench/ScreenPicture.h"

namespace {

using namespace mirvo;
using namespace mirvo::app;

enum class Shadow { none, effect, underlay };

// The detail view's column as it holds the pane: a dark page, the pane in a padded stack.
struct Column {
    Column(LivePreviewEngine& engine, Shadow shadow) {
        window.resize(1000, 760);
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, QColor(0x14, 0x16, 0x22));
        window.setPalette(palette);
        auto* stack = new QVBoxLayout(&window);
        stack->setContentsMargins(40, 30, 40, 40);
        pane = new LivePreviewPane(engine, 16.0 / 9.0, &window);
        stack->addWidget(pane);
        stack->addStretch(1);
        const QColor colour = QColor::fromRgbF(0, 0, 0, 0.5f);
        if (shadow == Shadow::effect) theme::dropShadow(*pane, colour, 22, 12);
        ShadowUnderlay* underlay = nullptr;
        if (shadow == Shadow::underlay)
            underlay = new ShadowUnderlay(*pane->picture(), window,
                                          {.opacity = colour.alphaF(),
                                           .blur = 22,
                                           .dy = 12,
                                           .cornerRadius = LivePreviewPane::kCornerRadius});
        window.show();
        QApplication::processEvents();
        // Its blur is made on the pool after the first paint; the frames are timed with it.
        while (underlay && !underlay->ready()) {
            underlay->repaint();
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        }
    }
    // Shows the next picture and paints it as the event loop would.
    void frame(LivePreviewEngine& engine, const QImage& picture) {
        emit engine.frameChanged(picture);
        pane->picture()->repaint();
    }
    QWidget window;
    LivePreviewPane* pane = nullptr;
};

// Arg 0: the view's nine-patch; 1: the effect it replaced.
void BM_PreviewFrameWithShadow(benchmark::State& state) {
    const bool nineSlice = state.range(0) == 0;
    SystemClock clock;
    LivePreviewEngine engine(clock);
    const QImage pictures[] = {screenPicture(1920, 1080), screenPicture(1920, 1080).mirrored()};
    Column plain(engine, Shadow::none),
        shadowed(engine, nineSlice ? Shadow::underlay : Shadow::effect);
    bench::Comparison comparison;
    int i = 0;
    for (auto _ : state) {
        const QImage& picture = pictures[i++ % 2];
        const auto time = [&](Column& column) {
            return bench::timed(RUSAGE_SELF, [&] { column.frame(engine, picture); });
        };
        const bench::Timing without = time(plain);
        comparison.add(time(shadowed), without);
    }
    comparison.report(state, nineSlice ? "nineSlice" : "effect", "noShadow", "ms");
}
BENCHMARK(BM_PreviewFrameWithShadow)
    ->ArgName("effect")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(60)
    ->Unit(benchmark::kMillisecond);

}  // namespace
