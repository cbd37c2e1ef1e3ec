// Throughput of the events file and the time curve on one hour of recording: the pointer polled
// at 120 Hz (432,000 move events) plus a click every few seconds and typing bursts.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/InputEvent.h"
#include "core/Jsonl.h"
#include "core/RemapCurve.h"

namespace {

using namespace mirvo;

constexpr double kHour = 3600;

std::vector<InputEvent> hourOfEvents() {
    std::vector<InputEvent> events;
    events.reserve(450000);
    const int moves = static_cast<int>(kHour * 120);
    for (int i = 0; i < moves; ++i) {
        const double t = i / 120.0;
        const Vec2 pos{960 + 700 * std::sin(t * 0.7), 540 + 400 * std::cos(t * 1.3)};
        events.push_back({t, EventKind::move, pos, {}, {}, {}, {}});
        if (i % 480 == 0) {  // a click every 4 s, with its accessibility element
            events.push_back({t,
                              EventKind::click,
                              pos,
                              0,
                              {},
                              {},
                              AXInfo{"AXButton", {pos.x - 40, pos.y - 12, 80, 24}, "Save"}});
            events.push_back({t + 0.08, EventKind::mouseUp, pos, 0, {}, {}, {}});
        }
        if (i % 1200 == 0) {  // a short typing burst every 10 s
            for (int k = 0; k < 6; ++k)
                events.push_back(
                    {t + 0.1 * k, EventKind::keyDown, pos, {}, std::string(1, 'a' + k), {}, {}});
        }
    }
    return events;
}

const std::vector<InputEvent>& events() {
    static const std::vector<InputEvent> e = hourOfEvents();
    return e;
}

void BM_EncodeEventsJsonl(benchmark::State& state) {
    const auto& e = events();
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text = JSONL::encode(e);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * e.size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["events"] = static_cast<double>(e.size());
}
BENCHMARK(BM_EncodeEventsJsonl)->Unit(benchmark::kMillisecond);

void BM_DecodeEventsJsonl(benchmark::State& state) {
    const std::string text = JSONL::encode(events());
    for (auto _ : state) {
        auto decoded = JSONL::decode<InputEvent>(text);
        benchmark::DoNotOptimize(decoded.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * events().size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["events"] = static_cast<double>(events().size());
}
BENCHMARK(BM_DecodeEventsJsonl)->Unit(benchmark::kMillisecond);

// An hour of source cut into kept ranges of varied speeds, as a planner would make it: mostly
// real time, with sped-up stretches joined to their neighbours and idle gaps cut out.
std::vector<SpeedSegment> hourOfSegments() {
    std::vector<SpeedSegment> segments;
    double t = 0;
    int i = 0;
    while (t < kHour) {
        const double length = 5 + (i % 7) * 3;
        const double speed = (i % 4 == 1) ? 4 : (i % 4 == 3 ? 2 : 1);
        segments.push_back({t, std::min(kHour, t + length), speed});
        t += length + ((i % 5 == 4) ? 2 : 0);  // every fifth range is followed by a cut
        ++i;
    }
    return segments;
}

void BM_BuildRemapCurve(benchmark::State& state) {
    const auto segments = hourOfSegments();
    std::size_t samples = 0;
    for (auto _ : state) {
        RemapCurve curve(segments, 0.35);
        samples = curve.sampleCount();
        benchmark::DoNotOptimize(curve.outputDuration());
    }
    // Samples are one per 0.02 s of source: the "events" of the curve.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * samples));
    state.counters["samples"] = static_cast<double>(samples);
}
BENCHMARK(BM_BuildRemapCurve)->Unit(benchmark::kMillisecond);

void BM_RemapCurveQueries(benchmark::State& state) {
    const RemapCurve curve(hourOfSegments(), 0.35);
    const double duration = curve.outputDuration();
    // One query per output frame at 60 fps, as an export does.
    const int frames = static_cast<int>(duration * 60);
    for (auto _ : state) {
        double sum = 0;
        for (int f = 0; f < frames; ++f) sum += curve.sourceTime(f / 60.0);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * frames);
}
BENCHMARK(BM_RemapCurveQueries)->Unit(benchmark::kMillisecond);

}  // namespace
