// What the library's rescan costs beyond the reading it cannot avoid: 500 recordings in a
// sessions folder, scanned (listing, birth times, exports beside them) and searched for a text
// that no recording holds, so that every date text is formatted, against reading and decoding the
// same 500 "meta.json" files with core alone. Prints the medians over interleaved rounds of the
// processor time and the elapsed time of both, and their ratio (the library's aim: at most 1.5).
// Many short rounds, each running the three in a rotating order, so that the changing load of a
// shared machine and the cache one leaves for the next fall alike on all of them.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include <QDateTime>
#include <QTimeZone>

#include "Measure.h"
#include "app/model/library/SearchIndex.h"
#include "app/model/library/SessionLibrary.h"
#include "core/FileIO.h"
#include "core/SessionBundle.h"

namespace {

namespace fs = std::filesystem;
using mirvo::app::SessionItem;
namespace SessionLibrary = mirvo::app::SessionLibrary;

constexpr int kBundles = 500;
constexpr int kRounds = 61;
constexpr int kPasses = 5;  // per timing, so that each lasts some tens of milliseconds

// A sessions folder as months of recording leave it: bundles named by their start time, most
// with a title and an application, every third one exported.
std::vector<fs::path> makeLibrary(const fs::path& folder) {
    std::vector<fs::path> bundles;
    const QDateTime first(QDate(2025, 1, 6), QTime(9, 0), QTimeZone::utc());
    for (int i = 0; i < kBundles; ++i) {
        const QString name =
            first.addSecs(qint64(i) * 7 * 3600).toString(Qt::ISODate).replace(u':', u'-');
        const fs::path bundle = folder / (name.toStdString() + ".mirvo");
        fs::create_directories(bundle);
        mirvo::SessionMeta meta;
        meta.pixelWidth = 2880;
        meta.pixelHeight = 1800;
        meta.scaleFactor = 2;
        meta.duration = 30 + i % 400 + 0.25;
        meta.narrationOffset = -0.0125;
        if (i % 4 != 0) meta.appName = i % 2 ? "Firefox" : "Terminal";
        if (i % 5 != 0) meta.title = "Walkthrough of the release " + std::to_string(i);
        mirvo::replaceFile(bundle / "meta.json", mirvo::SessionBundle::encodeMeta(meta));
        mirvo::replaceFile(bundle / "events.jsonl", "");
        if (i % 3 == 0) mirvo::replaceFile(fs::path(bundle).replace_extension(".mp4"), "movie");
        bundles.push_back(bundle);
    }
    return bundles;
}

struct Cost {
    double processor;
    double elapsed;
};

// This thread's processor time to the nanosecond: getrusage's thread times advance here by whole
// scheduler ticks (4 ms), a few percent of one timing.
double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

template <class Work>
Cost measure(Work&& work) {
    const double cpu0 = threadSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    for (int pass = 0; pass < kPasses; ++pass) work();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - t0;
    return {(threadSeconds() - cpu0) / kPasses, elapsed.count() / kPasses};
}

}  // namespace

int main() {
    const fs::path folder =
        fs::temp_directory_path() / ("mirvo-library-bench-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    const std::vector<fs::path> bundles = makeLibrary(folder);
    const QString search = QStringLiteral("no such recording");

    std::size_t sink = 0;
    const auto reference = [&] {
        for (const fs::path& bundle : bundles)
            sink += static_cast<std::size_t>(
                mirvo::json::decode<mirvo::SessionMeta>(mirvo::readFile(bundle / "meta.json"))
                    .duration);
    };
    const auto library = [&] {
        const std::vector<SessionItem> items = SessionLibrary::scan(folder);
        sink += items.size() + SessionLibrary::filter(items, search).size();
    };
    // The model indexes after each scan; with nothing changed that is two reads per bundle.
    mirvo::app::SearchIndex::index(SessionLibrary::scan(folder));
    const auto indexed = [&] {
        const std::vector<SessionItem> items = SessionLibrary::scan(folder);
        sink += SessionLibrary::filter(items, search).size();
        mirvo::app::SearchIndex::index(items);
    };
    if (SessionLibrary::scan(folder).size() != bundles.size()) {
        std::fprintf(stderr, "the scan did not list every bundle\n");
        return 1;
    }

    std::vector<double> refCpu, refWall, libCpu, libWall, idxCpu, idxWall, ratioCpu, ratioWall,
        ratioIdx;
    for (int round = 0; round < kRounds; ++round) {
        Cost r{}, l{}, x{};
        for (int turn = 0; turn < 3; ++turn) {
            switch ((round + turn) % 3) {
                case 0:
                    r = measure(reference);
                    break;
                case 1:
                    l = measure(library);
                    break;
                default:
                    x = measure(indexed);
                    break;
            }
        }
        refCpu.push_back(r.processor);
        refWall.push_back(r.elapsed);
        libCpu.push_back(l.processor);
        libWall.push_back(l.elapsed);
        idxCpu.push_back(x.processor);
        idxWall.push_back(x.elapsed);
        ratioCpu.push_back(l.processor / r.processor);
        ratioWall.push_back(l.elapsed / r.elapsed);
        ratioIdx.push_back(x.processor / r.processor);
    }
    using mirvo::bench::median;
    std::printf("%d bundles, median of %d interleaved rounds (%d passes each)\n", kBundles, kRounds,
                kPasses);
    std::printf("  core alone (read + decode meta.json): %.2f ms processor, %.2f ms elapsed\n",
                median(refCpu) * 1e3, median(refWall) * 1e3);
    std::printf("  rescan + search:                      %.2f ms processor, %.2f ms elapsed\n",
                median(libCpu) * 1e3, median(libWall) * 1e3);
    std::printf("  rescan + search + search index:       %.2f ms processor, %.2f ms elapsed\n",
                median(idxCpu) * 1e3, median(idxWall) * 1e3);
    std::printf("ratio rescan + search / core: %.2fx processor, %.2fx elapsed (aim <= 1.5x)\n",
                median(ratioCpu), median(ratioWall));
    std::printf("ratio with the search index / core: %.2fx processor\n", median(ratioIdx));
    fs::remove_all(folder);
    return sink == 0;
}
