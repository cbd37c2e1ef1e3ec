// The whole planner on synthetic sessions of 10 minutes and one hour (pointer at 120 Hz, hundreds
// of clicks, typing runs and scrolls), beside the time to decode the same session's events file:
// the live preview re-plans after every change, so planning should cost about what loading does.
#include <benchmark/benchmark.h>

#include "core/Jsonl.h"
#include "planner/EditPlanner.h"
#include "planner/tests/SyntheticSession.h"

namespace {

using namespace mirvo;

EditPlanner::Inputs inputsFor(const testing::SyntheticSession& session) {
    EditPlanner::Inputs in;
    in.events = session.events();
    in.meta = session.meta();
    in.output = {1920, 1080, 60};
    in.config.showKeystrokes = true;
    in.music = EditPlanner::MusicInfo{"/music.m4a", {120, 0.5, 0.1, 240}, 0, 0};
    for (double t = 5; t < session.meta().duration; t += 30)
        in.transcript.push_back({t, t + 4, "A sentence of narration over the action."});
    in.semantics = SemanticNotes{session.meta().duration / 2, {{10, "Start"}, {60, "Next"}}};
    return in;
}

void BM_PlanSession(benchmark::State& state) {
    const testing::SyntheticSession session(static_cast<double>(state.range(0)), 3);
    const EditPlanner::Inputs in = inputsFor(session);
    for (auto _ : state) {
        EditPlan plan = EditPlanner::plan(in);
        benchmark::DoNotOptimize(plan.camera.data());
    }
    state.counters["events"] = static_cast<double>(in.events.size());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * in.events.size()));
}
BENCHMARK(BM_PlanSession)->Arg(600)->Arg(3600)->Unit(benchmark::kMillisecond);

void BM_DecodeSessionEvents(benchmark::State& state) {
    const testing::SyntheticSession session(static_cast<double>(state.range(0)), 3);
    const std::string text = JSONL::encode(session.events());
    for (auto _ : state) {
        auto events = JSONL::decode<InputEvent>(text);
        benchmark::DoNotOptimize(events.data());
    }
    state.counters["events"] = static_cast<double>(session.events().size());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * session.events().size()));
}
BENCHMARK(BM_DecodeSessionEvents)->Arg(600)->Arg(3600)->Unit(benchmark::kMillisecond);

}  // namespace
