// The window picker's list on a private Xvfb with openbox and 20 windows of 800 × 600: (a) how
// long after refresh() the names are published, beside when the first thumbnail arrives, and (b)
// the whole list with every thumbnail beside a bare loop of the same 20 Composite grabs and
// 320-pixel scalings on a connection and a thread of their own. Rounds alternate
// which goes first; medians of elapsed time, and of each round's ratio. Usage:
// mirvo_window_picker_bench [rounds, default 9]
#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "app/model/recording/WindowList.h"
#include "bench/Measure.h"
#include "platform/tests/TestDesktop.h"
#include "platform/tests/TestWindow.h"
#include "platform/x11/X11ClientWindows.h"
#include "platform/x11/X11StillGrabber.h"

namespace {

using mirvo::bench::median;
using mirvo::bench::secondsSince;
using Clock = std::chrono::steady_clock;

struct ListTimes {
    double names = 0, firstThumbnail = 0, all = 0;
};

ListTimes timeList(std::size_t expected) {
    mirvo::app::WindowList list;
    ListTimes times;
    bool named = false, done = false;
    const auto start = Clock::now();
    QObject::connect(&list, &mirvo::app::WindowList::windowsChanged, [&] {
        const double now = secondsSince(start);
        if (!named) {
            named = true;
            times.names = now;
            return;
        }
        if (times.firstThumbnail == 0) times.firstThumbnail = now;
        std::size_t with = 0;
        for (const auto& w : list.windows()) with += !w.thumbnail.isNull();
        if (with == expected) {
            times.all = now;
            done = true;
        }
    });
    list.refresh();
    while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return times;
}

// The reference does what any loop must to make the thumbnails from nothing: it connects (the
// grabber's shared memory comes with its first grab) and grabs and scales one window after the
// other, keeping the thumbnails, on a thread of its own as the list's worker does (a thread's
// memory arena makes a large difference to pictures this large).
double timeBareLoop(const std::vector<std::uint32_t>& ids) {
    double seconds = 0;
    std::thread worker([&] {
        const auto start = Clock::now();
        mirvo::platform::X11StillGrabber grabber;
        std::vector<QImage> thumbnails;  // kept, as the list keeps its own
        for (std::uint32_t id : ids)
            grabber.viewWindow(id, [&](const QImage& picture) {
                thumbnails.push_back(mirvo::app::thumbnailOf(picture));
            });
        seconds = secondsSince(start);
        for (const QImage& t : thumbnails)
            if (t.width() != 320) std::fprintf(stderr, "a reference grab went wrong\n");
    });
    worker.join();
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 9;
    constexpr int kWindows = 20;
    mirvo::testing::TestDesktop desktop;
    if (!desktop.ok()) {
        std::fprintf(stderr, "no desktop: %s\n", desktop.whyNot().c_str());
        return 1;
    }
    int qtArgc = 1;
    char name[] = "mirvo_window_picker_bench";
    char* qtArgv[] = {name, nullptr};
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QCoreApplication app(qtArgc, qtArgv);

    std::vector<std::unique_ptr<mirvo::testing::TestWindow>> windows;
    for (int i = 0; i < kWindows; ++i)
        windows.push_back(std::make_unique<mirvo::testing::TestWindow>(
            mirvo::testing::TestWindow::Options{.x = 40 * i,
                                                .y = 20 * i,
                                                .width = 800,
                                                .height = 600,
                                                .colour = 0x102030u * std::uint32_t(i + 1),
                                                .title = "Window " + std::to_string(i)}));
    for (auto& w : windows)
        if (!w->waitManaged()) {
            std::fprintf(stderr, "the window manager did not take a window\n");
            return 1;
        }
    std::vector<std::uint32_t> ids;
    for (const auto& w : mirvo::app::pickableWindows(mirvo::platform::readClientWindows(), 0))
        ids.push_back(w.id);
    if (ids.size() != kWindows) {
        std::fprintf(stderr, "%zu windows listed, not %d\n", ids.size(), kWindows);
        return 1;
    }
    timeList(ids.size());  // warm: the first connection, the scaler's tables
    timeBareLoop(ids);
    std::vector<double> names, first, lists, loops, ratios;
    int namesFirst = 0;
    for (int round = 0; round < rounds; ++round) {
        ListTimes list;
        double loop = 0;
        if (round % 2) {
            loop = timeBareLoop(ids);
            list = timeList(ids.size());
        } else {
            list = timeList(ids.size());
            loop = timeBareLoop(ids);
        }
        names.push_back(list.names);
        first.push_back(list.firstThumbnail);
        lists.push_back(list.all);
        loops.push_back(loop);
        ratios.push_back(list.all / loop);
        namesFirst += list.names < list.firstThumbnail;
    }
    std::printf("%d windows of 800x600, %d rounds (medians)\n", kWindows, rounds);
    std::printf(
        "names published after %.2f ms; first thumbnail after %.2f ms; names first in %d "
        "of %d rounds\n",
        median(names) * 1e3, median(first) * 1e3, namesFirst, rounds);
    std::printf(
        "list with all thumbnails %.2f ms; bare loop of grabs and scalings %.2f ms; "
        "ratio %.2fx (target <= 1.3x)\n",
        median(lists) * 1e3, median(loops) * 1e3, median(ratios));
    return 0;
}
