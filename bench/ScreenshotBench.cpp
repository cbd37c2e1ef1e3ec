// An editor's copy of a 2880 × 1800 screenshot with 20 marks (two blurs, two spotlights, badges,
// text, strokes and shapes): the marks baked in and the picture framed by a framer kept from copy
// to copy, as the editor keeps one. Timed in alternation with its reference, one QPainter
// drawImage of the same picture into a canvas of its size; "x_drawImage" is the median ratio.
#include <benchmark/benchmark.h>

#include <QPainter>
#include <vector>

#include "app/screenshot/AnnotationRenderer.h"
#include "app/screenshot/ShotComposer.h"
#include "bench/Comparison.h"
#include "bench/ScreenPicture.h"

namespace {

using mirvo::app::Annotation;
using mirvo::bench::Comparison;
using mirvo::bench::timed;
using Kind = Annotation::Kind;

std::vector<Annotation> twentyMarks() {
    const auto make = [](Kind kind, QPointF a, QPointF b, const char* colour = "#FF3B30") {
        return Annotation::make(kind, a, b, QString::fromLatin1(colour));
    };
    std::vector<Annotation> marks = {
        make(Kind::blur, {200, 300}, {900, 520}),
        make(Kind::blur, {1800, 1200}, {2400, 1500}),
        make(Kind::spotlight, {1000, 200}, {1800, 700}),
        make(Kind::spotlight, {300, 900}, {1200, 1500}),
        make(Kind::arrow, {100, 100}, {700, 400}),
        make(Kind::arrow, {2600, 1700}, {2000, 1300}, "#0A84FF"),
        make(Kind::line, {1500, 900}, {2700, 900}, "#FF9500"),
        make(Kind::box, {1200, 1000}, {1700, 1400}, "#34C759"),
        make(Kind::ellipse, {2100, 200}, {2700, 600}, "#BF5AF2"),
        make(Kind::highlight, {400, 1600}, {1400, 1700}, "#FFCC00"),
    };
    Annotation pen = make(Kind::pen, {}, {}, "#34C759");
    for (int i = 0; i < 60; ++i) pen.points.push_back({1300.0 + i * 12, 1550.0 + (i % 7) * 15});
    marks.push_back(pen);
    for (int i = 0; i < 6; ++i) {
        Annotation badge =
            make(Kind::badge, {250.0 + i * 420, 780}, {}, i % 2 ? "#FFCC00" : "#FF3B30");
        badge.number = i + 1;
        marks.push_back(badge);
    }
    for (int i = 0; i < 3; ++i) {
        Annotation label = make(Kind::text, {150.0 + i * 900, 1100}, {}, "#FFFFFF");
        label.text = QStringLiteral("Step %1: open the settings").arg(i + 1);
        marks.push_back(label);
    }
    return marks;
}

void BM_ScreenshotCopy(benchmark::State& state) {
    const QImage picture = screenPicture(2880, 1800);
    const std::vector<Annotation> marks = twentyMarks();
    const mirvo::app::ShotStyle look{
        mirvo::StyleSpec::Background::linearGradient("#5B6CF0", "#1A1F4A"), 0.055, 18, 0.5};
    mirvo::app::ShotFramer framer;
    QImage canvas(picture.size(), QImage::Format_ARGB32_Premultiplied);
    Comparison rounds;
    for (auto _ : state) {
        const auto copy = timed(RUSAGE_SELF, [&] {
            const QImage framed = framer.beautify(
                mirvo::app::AnnotationRenderer::flatten(picture, marks, std::nullopt), look);
            benchmark::DoNotOptimize(framed.constBits());
        });
        const auto draw = timed(RUSAGE_SELF, [&] {
            QPainter p(&canvas);
            p.drawImage(0, 0, picture);
            p.end();
            benchmark::DoNotOptimize(canvas.constBits());
        });
        rounds.add(copy, draw);
    }
    rounds.report(state, "copy", "drawImage", "ms");
}
BENCHMARK(BM_ScreenshotCopy)->Iterations(30)->Unit(benchmark::kMillisecond);

}  // namespace
