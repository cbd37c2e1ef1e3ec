#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <string>
#include <vector>

#include "app/model/system/Clock.h"
#include "app/model/tests/FakeClock.h"

namespace mirvo::app {
namespace {

TEST(FakeClock, RunsDueActionsInTimeOrderAndDropsCancelledOnes) {
    testing::FakeClock clock;
    std::vector<std::string> ran;
    clock.schedule(0.6, [&] { ran.push_back("save"); });
    const auto dropped = clock.schedule(0.3, [&] { ran.push_back("dropped"); });
    clock.schedule(0.2, [&] {
        ran.push_back("first");
        clock.schedule(0.1, [&] { ran.push_back("chained"); });
    });
    clock.cancel(dropped);
    clock.advance(0.5);
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "chained"}));
    clock.advance(0.1);
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "chained", "save"}));
    EXPECT_EQ(clock.pendingCount(), 0u);
}

TEST(SystemClock, RunsAnActionFromTheEventLoopOnceAndNotWhenCancelled) {
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    SystemClock clock;
    int ran = 0, cancelled = 0;
    const double start = clock.now();
    clock.schedule(0.02, [&] { ++ran; });
    clock.cancel(clock.schedule(0.01, [&] { ++cancelled; }));
    EXPECT_EQ(ran, 0) << "runs from the event loop, never at once";
    QElapsedTimer waited;
    waited.start();
    while (ran == 0 && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(cancelled, 0);
    EXPECT_GE(clock.now() - start, 0.02);
}

}  // namespace
}  // namespace mirvo::app
