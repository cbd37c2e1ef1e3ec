// The GUI thread's share of one settings change (the observer: encode, queue the save, mark the
// export stale, register undo) against one replaceFile of settings.json, the write it hands to
// the background writer. Interleaved rounds in one run; prints the medians and their ratio.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "Measure.h"
#include "app/model/AppModel.h"
#include "app/model/tests/FakeClock.h"
#include "core/FileIO.h"
#include "core/Json.h"

namespace {

using namespace mirvo;
using namespace mirvo::app;
namespace fs = std::filesystem;

constexpr int kRounds = 15;
constexpr int kChangesPerRound = 20;

double seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

int main() {
    std::random_device random;
    const fs::path dir =
        fs::temp_directory_path() / ("mirvo-app-bench-" + std::to_string(random()));
    fs::create_directories(dir / "Recording.mirvo");
    ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    {
        testing::FakeClock clock;
        FileWriter writer;
        AppModel model(AppServices{
            clock, writer,
            std::make_unique<UserDefaults>(QString::fromStdString((dir / "Mirvo.conf").string())),
            nullptr, nullptr, nullptr});
        model.recordings().setSelected(dir / "Recording.mirvo");
        const fs::path reference = dir / "reference.json";
        const std::string bytes = json::encode(model.settingsStore().settings());

        std::vector<double> changeWall, changeCpu, writeWall;
        for (int round = 0; round < kRounds; ++round) {
            double start = seconds();
            for (int i = 0; i < kChangesPerRound; ++i) replaceFile(reference, bytes);
            writeWall.push_back((seconds() - start) / kChangesPerRound);

            start = seconds();
            const double cpuStart = bench::processorSeconds(RUSAGE_THREAD);
            for (int i = 0; i < kChangesPerRound; ++i) {
                AppSettings next = model.settingsStore().settings();
                next.fps = next.fps == 60 ? 30 : 60;
                model.settingsStore().setSettings(std::move(next));
                // Each change is its own user event, more than the merge window apart.
                clock.advance(1);
            }
            changeCpu.push_back((bench::processorSeconds(RUSAGE_THREAD) - cpuStart) /
                                kChangesPerRound);
            changeWall.push_back((seconds() - start) / kChangesPerRound);
            writer.flush();
        }
        const double change = bench::median(changeWall);
        const double write = bench::median(writeWall);
        std::printf("settings change on the GUI thread: %.1f us elapsed, %.1f us processor\n",
                    change * 1e6, bench::median(changeCpu) * 1e6);
        std::printf("replaceFile of settings.json (%zu bytes): %.1f us elapsed\n", bytes.size(),
                    write * 1e6);
        std::printf("ratio change / replaceFile: %.3f (target <= 0.1)\n", change / write);
    }
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    return 0;
}
