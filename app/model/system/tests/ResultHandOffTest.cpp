// Results handed from worker threads reach the GUI thread in batches: held while more are due,
// never lost, a held one comes on its own when nothing more arrives, and nothing is taken once the
// hand-off is gone, whichever goes first.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QObject>
#include <QThread>
#include <chrono>
#include <memory>
#include <vector>

#include "app/model/system/ResultHandOff.h"
#include "app/model/tests/PostedResults.h"

namespace mirvo::app {
namespace {

using namespace std::chrono_literals;

// Longer than any test runs: a batch then comes only because nothing more is due.
constexpr auto kNeverUp = std::chrono::hours(1);

// Runs `job` on a thread Qt started, as pool tasks do, and waits for it.
template <class Job>
void onWorker(Job job) {
    std::unique_ptr<QThread> worker(QThread::create(std::move(job)));
    worker->start();
    worker->wait();
}

struct HandOffProbe {
    explicit HandOffProbe(std::chrono::milliseconds hold = kNeverUp)
        : handOff(std::make_unique<ResultHandOff<int>>(
              home.get(), hold, [this](std::vector<int> batch) {
                  onHomeThread.push_back(QThread::currentThread() == application.thread());
                  batches.push_back(std::move(batch));
              })) {}

    int argc = 0;
    QCoreApplication application{argc, nullptr};
    std::unique_ptr<QObject> home = std::make_unique<QObject>();
    std::vector<std::vector<int>> batches;
    std::vector<bool> onHomeThread;
    std::unique_ptr<ResultHandOff<int>> handOff;
    int received() const {
        int n = 0;
        for (const auto& batch : batches) n += int(batch.size());
        return n;
    }
};

TEST(ResultHandOff, ResultsDueTogetherArriveInOneBatchOnTheHomeThread) {
    HandOffProbe probe;
    probe.handOff->expect(3);
    onWorker([&] {
        for (int i = 0; i < 3; ++i) probe.handOff->hand(i);
    });
    ASSERT_TRUE(mirvo::testing::waitUntil([&] { return probe.received() == 3; }));
    EXPECT_EQ(probe.batches, (std::vector<std::vector<int>>{{0, 1, 2}}));
    EXPECT_EQ(probe.onHomeThread, std::vector<bool>{true});
}

TEST(ResultHandOff, AHeldResultComesWhenNothingMoreArrives) {
    HandOffProbe probe(40ms);
    probe.handOff->expect(2);
    onWorker([&] { probe.handOff->hand(7); });
    // The second result never comes: the first still arrives once its while is up.
    ASSERT_TRUE(mirvo::testing::waitUntil([&] { return probe.received() == 1; }));
    onWorker([&] { probe.handOff->hand(8); });
    ASSERT_TRUE(mirvo::testing::waitUntil([&] { return probe.received() == 2; }));
    EXPECT_EQ(probe.batches, (std::vector<std::vector<int>>{{7}, {8}}));
}

TEST(ResultHandOff, AForgoneResultHoldsNoneBack) {
    HandOffProbe probe;
    probe.handOff->expect(3);
    onWorker([&] {
        probe.handOff->hand(1);
        probe.handOff->forgo();
    });
    QCoreApplication::processEvents();
    EXPECT_TRUE(probe.batches.empty()) << "one result is still due";
    onWorker([&] { probe.handOff->forgo(); });
    ASSERT_TRUE(mirvo::testing::waitUntil([&] { return probe.received() == 1; }));
    EXPECT_EQ(probe.batches, (std::vector<std::vector<int>>{{1}}));
}

// A batch that all came in time leaves nothing to wake the home thread later: its hold's timer is
// stopped by the drain, and no worker armed one.
TEST(ResultHandOff, AllResultsInTimeLeaveNoTimerToFire) {
    // Long enough for a worker to start on a busy machine.
    HandOffProbe probe(250ms);
    struct TimerCount final : QObject {
        int fired = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Timer) ++fired;
            return false;
        }
    } timers;
    probe.application.installEventFilter(&timers);
    for (int round = 0; round < 2; ++round) {
        probe.handOff->expect(2);
        onWorker([&] {
            probe.handOff->hand(round);
            probe.handOff->hand(round + 10);
        });
    }
    const QDeadlineTimer past(600);
    while (!past.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(probe.batches, (std::vector<std::vector<int>>{{0, 10, 1, 11}}));
    EXPECT_EQ(timers.fired, 0);
}

// A drain posted and a hold armed before the hand-off goes never reach it; its home object going
// first changes nothing, as the home thread stays.
TEST(ResultHandOff, NothingIsTakenOnceTheHandOffIsGoneAndItsHomeMayGoFirst) {
    for (const bool homeFirst : {false, true}) {
        SCOPED_TRACE(homeFirst ? "home gone first" : "hand-off gone first");
        HandOffProbe probe(20ms);
        if (homeFirst) probe.home.reset();
        probe.handOff->expect(3);
        onWorker([&] {
            probe.handOff->hand(1);  // held: its timer is armed
            probe.handOff->forgo();
            probe.handOff->forgo();  // nothing more due: a drain is posted
        });
        if (homeFirst) {
            ASSERT_TRUE(mirvo::testing::waitUntil([&] { return probe.received() == 1; }));
            continue;
        }
        probe.handOff.reset();
        const QDeadlineTimer past(60);
        while (!past.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_TRUE(probe.batches.empty());
    }
}

}  // namespace
}  // namespace mirvo::app
