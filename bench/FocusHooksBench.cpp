// Listing the hooks folder (50 entries: hooks, links to them, plain files, a folder, a dangling
// link) beside starting /bin/true and reaping it once, the least that a listing through a child
// process would cost. Rounds alternate between the two, each timing a batch; the counters are
// the medians per listing and per start. "x_true" = listing / start; aim 0.1 or less.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/model/capture/FocusHooks.h"
#include "bench/Comparison.h"
#include "core/tests/TempDir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using mirvo::bench::Comparison;
using mirvo::bench::timed;
using mirvo::bench::Timing;

constexpr int kBatch = 20;

void makeFolder(const fs::path& folder) {
    fs::create_directories(folder / "old hooks");
    for (int i = 0; i < 50 - 1 - 1 - 5 - 3; ++i) {
        const fs::path hook = folder / ("Hook " + std::to_string(i));
        std::ofstream(hook) << "#!/bin/sh\nexit 0\n";
        fs::permissions(hook, fs::perms(0755));
    }
    for (int i = 0; i < 5; ++i) std::ofstream(folder / ("notes " + std::to_string(i) + ".txt"));
    for (int i = 0; i < 3; ++i)
        fs::create_symlink(folder / ("Hook " + std::to_string(i)),
                           folder / ("Linked " + std::to_string(i)));
    fs::create_symlink(folder / "gone", folder / "Dangling");
}

bool startTrue() {
    char program[] = "/bin/true";
    char* argv[] = {program, nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, program, nullptr, nullptr, argv, environ) != 0) return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

Timing perOne(Timing batch) {
    return {batch.elapsed / kBatch, batch.cpu / kBatch};
}

void BM_ListHooksAgainstStartingTrue(benchmark::State& state) {
    constexpr int kRounds = 31;
    const mirvo::testing::TempDir dir;
    makeFolder(dir.path() / "hooks");
    const mirvo::app::FocusHooks hooks(dir.path() / "hooks");
    if (hooks.installed().size() != 50 - 1 - 1 - 5) {
        state.SkipWithError("the folder did not list its 43 hooks");
        return;
    }
    Comparison rounds;
    for (auto _ : state) {
        for (int k = 0; k < kRounds; ++k) {
            std::size_t listed = 0;
            const Timing list = timed(RUSAGE_SELF, [&] {
                for (int i = 0; i < kBatch; ++i) listed += hooks.installed().size();
            });
            benchmark::DoNotOptimize(listed);
            bool ok = true;
            const Timing start = timed(RUSAGE_CHILDREN, [&] {
                for (int i = 0; i < kBatch; ++i) ok = startTrue() && ok;
            });
            if (!ok) {
                state.SkipWithError("/bin/true did not start and exit 0");
                return;
            }
            rounds.add(perOne(list), perOne(start));
        }
    }
    rounds.report(state, "list", "true", "ms");
}
BENCHMARK(BM_ListHooksAgainstStartingTrue)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
