#include "render/ComposePool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace mirvo {
namespace {

std::vector<FrameCompositor> compositors(int count) {
    std::vector<FrameCompositor> all;
    for (int k = 0; k < count; ++k)
        all.emplace_back(OutputSpec{32, 18, 30}, StyleSpec{}, QSize(32, 18));
    return all;
}

// A frame whose picture says which frame it is, drawn slower the earlier it comes so that later
// frames finish first.
ComposePool<>::Job numbered(int n, int count) {
    return [n, count](FrameCompositor&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2 * (count - n)));
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(n, 0, 0));
        return image;
    };
}

TEST(ComposePool, FramesComeBackInTheOrderQueued) {
    constexpr int kFrames = 12;
    ComposePool<> pool(compositors(3));
    for (int n = 0; n < kFrames; ++n) pool.submit(numbered(n, kFrames));
    EXPECT_EQ(pool.queued(), std::size_t(kFrames));
    for (int n = 0; n < kFrames; ++n) EXPECT_EQ(qRed(pool.take().pixel(0, 0)), n) << n;
    EXPECT_EQ(pool.queued(), 0u);
}

// The exporter hears of a frame that could not be drawn when it takes that frame, in its place
// in the order, and the frames around it are not lost.
TEST(ComposePool, AFailedFrameThrowsWhereItIsTaken) {
    ComposePool<> pool(compositors(2));
    pool.submit(numbered(0, 3));
    pool.submit([](FrameCompositor&) -> QImage { throw std::bad_alloc(); });
    pool.submit(numbered(2, 3));
    EXPECT_EQ(qRed(pool.take().pixel(0, 0)), 0);
    EXPECT_THROW(pool.take(), std::bad_alloc);
    EXPECT_EQ(qRed(pool.take().pixel(0, 0)), 2);
    EXPECT_THROW(pool.take(), std::logic_error);  // nothing queued
}

// A cancelled export leaves frames queued; the pool must drop those not begun, finish those under
// way (they use its compositors) and end its threads.
TEST(ComposePool, EndsWithFramesStillQueued) {
    constexpr int kFrames = 50;
    std::atomic<int> begun{0}, finished{0};
    {
        ComposePool<> pool(compositors(2));
        for (int n = 0; n < kFrames; ++n)
            pool.submit([&, job = numbered(n, kFrames)](FrameCompositor& c) {
                ++begun;
                QImage image = job(c);
                ++finished;
                return image;
            });
    }
    EXPECT_EQ(begun.load(), finished.load());
    EXPECT_LT(begun.load(), kFrames);
}

}  // namespace
}  // namespace mirvo
