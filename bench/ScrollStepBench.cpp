// One step of a scrolling capture (the new capture's signature, its shift against the previous
// one, the revealed strip copied into the stitched picture) beside a plain copy of the capture's
// rows, the least any step must do with the picture. Timed in alternation within one run, so that
// a noisy machine slows both alike; "x_memcpy" is the median of the rounds' ratios. Every round
// checks that the shift found is the one scrolled.
#include <benchmark/benchmark.h>

#include <QImage>
#include <cstring>
#include <vector>

#include "bench/Comparison.h"
#include "capture/ScrollSignature.h"
#include "capture/tests/ScrollPage.h"

namespace {

using mirvo::bench::Comparison;
using mirvo::bench::timed;
using mirvo::capture::ScrollSignature;

void BM_ScrollStep(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int rows = static_cast<int>(state.range(1));
    // A step scrolls 0.6 of the area, as the capture's steps do.
    const int scrolled = rows * 6 / 10;
    const QImage page =
        mirvo::testing::scrollPage({.width = width, .height = rows + scrolled + 100, .seed = 3});
    const QImage previous = page.copy(0, 50, width, rows);
    const QImage next = page.copy(0, 50 + scrolled, width, rows);
    const ScrollSignature reference(previous);
    QImage stitched(width, rows + scrolled, QImage::Format_ARGB32_Premultiplied);
    std::vector<uchar> copy(std::size_t(next.sizeInBytes()));
    const auto rowBytes = std::size_t(width) * 4;

    Comparison rounds;
    for (auto _ : state) {
        int found = -1;
        const auto step = timed(RUSAGE_SELF, [&] {
            const ScrollSignature signature(next);
            found = signature.shift(reference).value_or(-1);
            for (int r = 0; r < found; ++r)
                std::memcpy(stitched.scanLine(rows + r), next.constScanLine(rows - found + r),
                            rowBytes);
        });
        const auto copied = timed(RUSAGE_SELF, [&] {
            for (int r = 0; r < rows; ++r)
                std::memcpy(copy.data() + std::size_t(r) * rowBytes, next.constScanLine(r),
                            rowBytes);
        });
        benchmark::DoNotOptimize(stitched.constBits());
        benchmark::DoNotOptimize(copy.data());
        if (found != scrolled) {
            state.SkipWithError("the shift found is not the one scrolled");
            break;
        }
        rounds.add(step, copied);
        state.SetIterationTime(step.elapsed);
    }
    rounds.report(state, "step", "memcpy", "ms");
}
BENCHMARK(BM_ScrollStep)
    ->Args({1600, 1000})
    ->Args({3840, 2000})
    ->ArgNames({"width", "rows"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
