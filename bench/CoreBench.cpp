// Throughput of the events file and the time curve on one hour of recording: the pointer polled
// at 120 Hz (432,000 move events) plus a click every few seconds and typing bursts.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/Measure.h"
#include "core/FileIO.h"
#include "core/InputEvent.h"
#include "core/Jsonl.h"
#include "core/RemapCurve.h"
#include "core/SessionBundle.h"
#include "planner/tests/SyntheticSession.h"

namespace {

using namespace mirvo;

using mirvo::bench::median;
using mirvo::bench::processorSeconds;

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

// The planner bench's one-hour session as the capture writes it to disk, decoded into records,
// beside only parsing each of its lines into nlohmann's document (what every load paid before,
// before even building a record). Rounds alternate the two; "ratio" is the median of the rounds'
// processor-time ratios.
//
// The records of an hour take about 100 MB, which the allocator maps afresh for each decode, so
// the kernel's first-touch page faults are part of "fresh"; "touch_ms" is the time to touch a fresh
// buffer of that size alone. "mapped" has the allocator keep freed memory instead (set for the rest
// of the process, so it runs second), which leaves the decoder's own work.
void decodeEventsFileVsDocumentParse(benchmark::State& state, bool mapped) {
    if (mapped) {
        mallopt(M_MMAP_THRESHOLD, 1 << 30);
        mallopt(M_TRIM_THRESHOLD, 1 << 30);
    }
    const testing::SyntheticSession session(kHour, 3);
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("mirvo-core-bench-" + std::to_string(getpid()));
    SessionBundle{folder, session.meta(), session.events()}.writeMetadata();
    const std::string text = readFile(folder / "events.jsonl");
    std::filesystem::remove_all(folder);
    const std::size_t recordBytes = session.events().size() * sizeof(InputEvent);
    if (mapped) benchmark::DoNotOptimize(JSONL::decode<InputEvent>(text).data());

    std::vector<double> decodeTimes, parseTimes, touchTimes, ratios;
    std::size_t decoded = 0;
    bool decodeFirst = true;
    for (auto _ : state) {
        double decodeTime = 0, parseTime = 0;
        for (int pass = 0; pass < 2; ++pass) {
            const double start = processorSeconds(RUSAGE_THREAD);
            if ((pass == 0) == decodeFirst) {
                const auto events = JSONL::decode<InputEvent>(text);
                decoded = events.size();
                benchmark::DoNotOptimize(events.data());
                decodeTime = processorSeconds(RUSAGE_THREAD) - start;
            } else {
                JSONL::detail::forEachLine(text, [](std::string_view line, std::size_t) {
                    auto document = nlohmann::json::parse(line.begin(), line.end());
                    benchmark::DoNotOptimize(document);
                });
                parseTime = processorSeconds(RUSAGE_THREAD) - start;
            }
        }
        if (!mapped) {
            const double start = processorSeconds(RUSAGE_THREAD);
            const std::unique_ptr<char[]> buffer(new char[recordBytes]);
            std::memset(buffer.get(), 1, recordBytes);
            benchmark::DoNotOptimize(buffer.get());
            benchmark::ClobberMemory();
            touchTimes.push_back(processorSeconds(RUSAGE_THREAD) - start);
        }
        decodeFirst = !decodeFirst;
        decodeTimes.push_back(decodeTime);
        parseTimes.push_back(parseTime);
        ratios.push_back(decodeTime / parseTime);
    }
    if (decoded != session.events().size()) state.SkipWithError("not every event was decoded");
    state.counters["events"] = static_cast<double>(decoded);
    state.counters["MB_text"] = static_cast<double>(text.size()) / 1e6;
    state.counters["MB_records"] = static_cast<double>(recordBytes) / 1e6;
    state.counters["decode_ms"] = median(decodeTimes) * 1e3;
    state.counters["parse_ms"] = median(parseTimes) * 1e3;
    if (!mapped) state.counters["touch_ms"] = median(touchTimes) * 1e3;
    state.counters["ratio"] = median(ratios);
}
BENCHMARK_CAPTURE(decodeEventsFileVsDocumentParse, fresh, false)
    ->Iterations(7)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeEventsFileVsDocumentParse, mapped, true)
    ->Iterations(7)
    ->Unit(benchmark::kMillisecond);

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
