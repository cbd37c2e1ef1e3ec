// One preview update of a screenshot editor: a 2880 × 1800 capture (edited on its 1600 × 1000
// display copy) with 20 marks of every kind under the look the settings give, its draft changed
// as during a drag. The reference is drawing a 2880 × 1800 picture into a canvas of its size with
// QPainter, the least a view of the picture costs. Rounds alternate the two; medians and the
// ratio ("x_drawImage") are reported.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <QPainter>

#include "app/screenshot/ShotEditor.h"
#include "bench/Comparison.h"
#include "bench/ScreenPicture.h"

namespace {

using namespace mirvo;
using namespace mirvo::app;

constexpr int kWidth = 2880, kHeight = 1800;

ShotStyle look() {
    return {StyleSpec::Background::linearGradient("#2A2E3D", "#0C0E14"), 0.055, 18, 0.5, false};
}

// 20 marks spread over the picture, two of each kind.
void addMarks(ShotEditor& editor) {
    const CanvasMap map{QRectF(0, 0, kWidth, kHeight), 1, 0, QRectF(0, 0, kWidth, kHeight)};
    int i = 0;
    for (int round = 0; round < 2; ++round)
        for (const Annotation::Kind kind : Annotation::allKinds) {
            const QPointF a(100 + (i * 131) % (kWidth - 600), 100 + (i * 89) % (kHeight - 400));
            const QPointF b = a + QPointF(320, 180);
            editor.selectTool(EditorTool::draw(kind));
            editor.dragChanged(a, a, map);
            editor.dragChanged(a, (a + b) / 2, map);
            editor.dragChanged(a, b, map);
            editor.dragEnded(a, b, map);
            if (kind == Annotation::Kind::text) {
                editor.setTextInput(QStringLiteral("Step %1").arg(i));
                editor.commitText();
            }
            ++i;
        }
}

void BM_EditorPreview(benchmark::State& state) {
    const QImage picture = screenPicture(kWidth, kHeight);
    ShotEditor editor(picture, 2, look());
    addMarks(editor);
    // A canvas the size of the window's, as the drag happens in.
    const CanvasMap map = editor.canvasMap(QSizeF(1040, 600));
    editor.selectTool(EditorTool::draw(Annotation::Kind::arrow));
    const QPointF press = map.toCanvas({400, 400});
    QImage canvas(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    bench::Comparison comparison;
    int step = 0;
    for (auto _ : state) {
        const bench::Timing update = bench::timed(RUSAGE_SELF, [&] {
            editor.dragChanged(press, press + QPointF(40 + step % 200, 30), map);
            benchmark::DoNotOptimize(editor.preview());
        });
        const bench::Timing draw = bench::timed(RUSAGE_SELF, [&] {
            QPainter painter(&canvas);
            painter.drawImage(QRect(0, 0, kWidth, kHeight), picture);
        });
        comparison.add(update, draw);
        ++step;
    }
    comparison.report(state, "preview", "drawImage", "ms");
}
BENCHMARK(BM_EditorPreview)->Iterations(30)->Unit(benchmark::kMillisecond);

}  // namespace
