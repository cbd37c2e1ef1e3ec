// Jobs queued for a pool all run, in the order asked, at once on as many threads as the pool has
// and never more; the queue of a pool goes with it.
#include "app/model/system/PoolQueue.h"

#include <gtest/gtest.h>

#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace mirvo::app {
namespace {

TEST(PoolQueue, EveryJobRunsAtOnceOnAsManyThreadsAsThePoolHas) {
    struct Case {
        int threads;
        int jobs;
    };
    for (const Case c : {Case{1, 3}, Case{3, 9}, Case{4, 4}}) {
        SCOPED_TRACE(c.threads);
        QThreadPool pool;
        pool.setMaxThreadCount(c.threads);
        std::mutex mutex;
        std::condition_variable changed;
        int running = 0;
        int most = 0;
        int started = 0;
        std::vector<int> order;
        for (int i = 0; i < c.jobs; ++i) {
            PoolQueue::of(pool, 0).push([&, i] {
                std::unique_lock lock(mutex);
                order.push_back(i);
                most = std::max(most, ++running);
                ++started;
                changed.notify_all();
                // The first jobs wait until as many have started as may run together: were the
                // next task not woken, the first would wait out its time alone.
                changed.wait_for(lock, std::chrono::seconds(10),
                                 [&] { return started >= std::min(c.jobs, c.threads); });
                --running;
            });
        }
        ASSERT_TRUE(pool.waitForDone(60'000));
        EXPECT_EQ(most, c.threads);
        ASSERT_EQ(int(order.size()), c.jobs);
        if (c.threads == 1) {
            EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
        }
    }
}

// A pool made after another has gone, perhaps at its address, gets a queue of its own.
TEST(PoolQueue, GoesWithItsPool) {
    for (int round = 0; round < 3; ++round) {
        std::atomic<int> ran = 0;
        {
            QThreadPool pool;
            for (int i = 0; i < 4; ++i) PoolQueue::of(pool, round % 2).push([&ran] { ++ran; });
        }
        EXPECT_EQ(ran, 4);
    }
}

}  // namespace
}  // namespace mirvo::app
