// Results handed from worker threads reach the GUI thread in batches: held while more are due,
// never lost, and a held one comes on its own when nothing more arrives.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <QThread>
#include <chrono>
#include <thread>
#include <vector>

#include "app/model/ResultHandOff.h"
#include "app/model/tests/PostedResults.h"

namespace mirvo::app {
namespace {

using namespace std::chrono_literals;

struct HandOffProbe {
    int argc = 0;
    QCoreApplication application{argc, nullptr};
    QObject home;
    std::vector<std::vector<int>> batches;
    std::vector<bool> onHomeThread;
    ResultHandOff<int> handOff{
        &home, 40ms, [this](std::vector<int> batch) {
            onHomeThread.push_back(QThread::currentThread() == home.thread());
            batches.push_back(std::move(batch));
        }};
    int received() const {
        int n = 0;
        for (const auto& batch : batches) n += int(batch.size());
        return n;
    }
};

TEST(ResultHandOff, ResultsDueTogetherArriveInOneBatchOnTheHomeThread) {
    HandOffProbe probe;
    probe.handOff.expect(3);
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i) probe.handOff.hand(i);
    });
    worker.join();
    ASSERT_TRUE(mirvo::testing::waitUntil([&] { return probe.received() == 3; }));
    EXPECT_EQ(probe.batches, (std::vector<std::vector<int>>{{0, 1, 2}}));
    EXPECT_EQ(probe.onHomeThread, std::vector<bool>{true});
}

TEST(ResultHandOff, AHeldResultComesWhenNothingMoreArrives) {
    HandOffProbe probe;
    probe.handOff.expect(2);
    std::thread([&] { probe.handOff.hand(7); }).join();
    // The second result never comes: the first still arrives once its while is up.
    ASSERT_TRUE(mirvo::testing::waitUntil([&] { return probe.received() == 1; }));
    std::thread([&] { probe.handOff.hand(8); }).join();
    ASSERT_TRUE(mirvo::testing::waitUntil([&] { return probe.received() == 2; }));
    EXPECT_EQ(probe.batches, (std::vector<std::vector<int>>{{7}, {8}}));
}

}  // namespace
}  // namespace mirvo::app
