#include "capture/EventLogger.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <unistd.h>
#include <atomic>
#include <chrono>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "InputFixtures.h"
#include "capture/KeyLabel.h"
#include "core/FileIO.h"
#include "core/Jsonl.h"
#include "platform/FakeInputListener.h"
#include "platform/HostClock.h"

namespace {

using namespace mirvo;
using platform::FakeInputListener;
using platform::RawInputEvent;
using Type = RawInputEvent::Type;
using mirvo::testing::button;
using mirvo::testing::key;
using mirvo::testing::readEvents;
using mirvo::testing::withoutMoves;
using namespace std::chrono_literals;

class EventLoggerTest : public ::testing::Test {
  protected:
    std::filesystem::path folder() {
        // Named by process as well, so that test runs side by side keep apart.
        auto dir = std::filesystem::path(::testing::TempDir()) /
                   ("mirvo_logger_" + std::to_string(::getpid()) + "_" +
                    std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        m_dir = dir;
        return dir;
    }
    void TearDown() override {
        if (!m_dir.empty()) std::filesystem::remove_all(m_dir);
    }
    std::unique_ptr<EventLogger> makeLogger(std::filesystem::path file = {}) {
        auto listener = std::make_unique<FakeInputListener>();
        feed = listener->feed();
        return std::make_unique<EventLogger>(std::move(listener), std::move(file));
    }
    std::shared_ptr<FakeInputListener::Feed> feed;

  private:
    std::filesystem::path m_dir;
};

TEST_F(EventLoggerTest, LogsWhatThePointerAndKeysDoInOrderSinceStart) {
    auto logger = makeLogger();
    feed->setPointer({640, 360});
    const double before = platform::hostTimeSeconds();
    ASSERT_TRUE(logger->start());
    feed->deliver(button(Type::buttonPress, 1, 10, 20));
    feed->deliver(button(Type::buttonRelease, 1, 11, 21));
    feed->deliver(button(Type::buttonPress, 3, 30, 40));
    feed->deliver(button(Type::buttonRelease, 3, 30, 40));  // only primary releases
    feed->deliver(button(Type::buttonPress, 2, 30, 40));    // middle: not logged
    feed->deliver(key(50, XK_Shift_L));                     // modifiers alone: not logged
    feed->deliver(key(54, XK_c, 0, KeyLabel::kShiftMask | KeyLabel::kControlMask));
    for (std::uint32_t wheel : {4u, 5u, 6u, 7u}) {
        feed->deliver(button(Type::buttonPress, wheel, 5, 6));
        feed->deliver(button(Type::buttonRelease, wheel, 5, 6));
    }
    std::this_thread::sleep_for(150ms);
    logger->stop();
    const double elapsed = platform::hostTimeSeconds() - before;

    const auto events = logger->events();
    const auto at = mirvo::testing::eventAt;
    std::vector<InputEvent> expected = {
        at(EventKind::click, 10, 20), at(EventKind::mouseUp, 11, 21), at(EventKind::click, 30, 40),
        at(EventKind::keyDown, 0, 0), at(EventKind::scroll, 5, 6),    at(EventKind::scroll, 5, 6),
        at(EventKind::scroll, 5, 6),  at(EventKind::scroll, 5, 6)};
    expected[0].button = 0;
    expected[1].button = 0;
    expected[2].button = 1;
    expected[3].key = "kc:54";
    expected[4].scroll = Vec2{0, 1};
    expected[5].scroll = Vec2{0, -1};
    expected[6].scroll = Vec2{1, 0};
    expected[7].scroll = Vec2{-1, 0};
    auto logged = withoutMoves(events);
    for (InputEvent& e : logged) e.t = 0;
    EXPECT_EQ(logged, expected);

    // Times count from the start, in the order of the list, whichever thread logged them.
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_GE(events[i].t, 0);
        EXPECT_LE(events[i].t, elapsed);
        if (i > 0) {
            EXPECT_GE(events[i].t, events[i - 1].t);
        }
    }
    // Pointer samples at 120 Hz: about 18 in 150 ms, fewer on a loaded machine, never a burst.
    const auto moves = events.size() - logged.size();
    EXPECT_GE(moves, 6u);
    EXPECT_LE(static_cast<double>(moves), elapsed * 120 + 2);
    EXPECT_EQ(events.back().kind, EventKind::move);
    EXPECT_EQ(events.back().pos, (Vec2{640, 360}));

    // Stopped: nothing more is logged, and the events stay.
    EXPECT_FALSE(feed->running());
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(logger->events(), events);
}

TEST_F(EventLoggerTest, LeavesOutTheStopKeyAndWhatLandsOnExcludedWindows) {
    auto logger = makeLogger();
    logger->setStopKey(KeyCombo("r", true, false, true, false));  // Ctrl+Alt+R
    logger->setExcludedAreas({{100, 100, 50, 20}});
    std::vector<std::string> seen;
    logger->setOnEvent([&](const InputEvent& e) {
        if (e.kind != EventKind::move) seen.push_back(std::string(toString(e.kind)));
    });
    ASSERT_TRUE(logger->start());
    const std::uint32_t ctrlAlt = KeyLabel::kControlMask | KeyLabel::kMod1Mask;
    feed->deliver(key(37, XK_Control_L));
    feed->deliver(key(64, XK_Alt_L, 0, KeyLabel::kControlMask));
    feed->deliver(key(27, XK_r, 0, ctrlAlt));  // dropped
    feed->deliver(
        key(27, XK_r, 0, ctrlAlt | KeyLabel::kLockMask | KeyLabel::kMod2Mask));  // dropped
    feed->deliver(key(27, XK_r, 0, KeyLabel::kControlMask));                     // kept
    feed->deliver(key(27, XK_r));                                                // kept
    feed->deliver(button(Type::buttonPress, 1, 120, 110));                       // dropped
    feed->deliver(button(Type::buttonRelease, 1, 100, 100));                     // dropped
    feed->deliver(button(Type::buttonPress, 4, 149, 119));                       // dropped
    feed->deliver(button(Type::buttonPress, 1, 150, 110));                       // kept
    feed->deliver(button(Type::buttonPress, 3, 99, 110));                        // kept
    feed->deliver(button(Type::buttonRelease, 1, 120, 120));                     // kept
    feed->setPointer({120, 110});
    // The pointer's path goes on over the excluded window.
    ASSERT_TRUE(mirvo::testing::waitUntil([&] {
        return logger->events().back().pos == Vec2{120, 110};
    })) << "the pointer was not sampled over the excluded window";
    logger->stop();

    const auto logged = withoutMoves(logger->events());
    ASSERT_EQ(logged.size(), 5u);
    EXPECT_EQ(logged[0].key, "kc:27");
    EXPECT_EQ(logged[1].key, "kc:27");
    EXPECT_EQ(logged[2].pos, (Vec2{150, 110}));
    EXPECT_EQ(logged[3].pos, (Vec2{99, 110}));
    EXPECT_EQ(logged[4].kind, EventKind::mouseUp);
    EXPECT_EQ(seen, (std::vector<std::string>{"keyDown", "keyDown", "click", "click", "mouseUp"}));
    EXPECT_EQ(logger->events().back().pos, (Vec2{120, 110}));
}

TEST_F(EventLoggerTest, FileGrowsDuringTheTakeAndIsWrittenWholeAtStop) {
    const auto file = folder() / "events.jsonl";
    auto logger = makeLogger(file);
    ASSERT_TRUE(logger->start());
    EXPECT_TRUE(std::filesystem::exists(file));
    for (int i = 0; i < 20; ++i) feed->deliver(button(Type::buttonPress, 1, i, i));

    // Within about a second the file holds the clicks, readable while the take goes on.
    std::vector<InputEvent> partial;
    ASSERT_TRUE(mirvo::testing::waitUntil([&] {
        partial = readEvents(file);
        return withoutMoves(partial).size() == 20;
    })) << withoutMoves(partial).size()
        << " of the 20 clicks reached the file";
    const auto sofar = logger->events();
    ASSERT_LE(partial.size(), sofar.size());
    EXPECT_TRUE(std::equal(partial.begin(), partial.end(), sofar.begin()));

    feed->deliver(key(38, XK_a));
    logger->stop();
    const auto events = logger->events();
    EXPECT_TRUE(readFile(file) == JSONL::encode(events));
    ASSERT_EQ(withoutMoves(events).size(), 21u);
    EXPECT_EQ(withoutMoves(events).back().key, "kc:38");
    logger->stop();  // a second stop changes nothing
    EXPECT_EQ(readEvents(file), events);
}

TEST_F(EventLoggerTest, ACrashKeepsTheInputUpToAboutASecondBefore) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The dying process runs this test afresh and finds its file through the environment.
    static constexpr const char* kFileVariable = "MIRVO_TEST_CRASH_EVENTS";
    if (!std::getenv(kFileVariable))
        ::setenv(kFileVariable, (folder() / "events.jsonl").c_str(), 1);
    const std::filesystem::path file = std::getenv(kFileVariable);
    constexpr double kKillAfter = 2.5;
    EXPECT_EXIT(
        {
            auto logger = makeLogger(file);
            if (!logger->start()) std::_Exit(1);
            feed->deliver(button(Type::buttonPress, 1, 1, 2));
            feed->deliver(key(38, XK_a));
            std::this_thread::sleep_for(std::chrono::duration<double>(kKillAfter));
            std::raise(SIGKILL);
        },
        ::testing::KilledBySignal(SIGKILL), "");
    const auto events = readEvents(file);
    const auto logged = withoutMoves(events);
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[0].kind, EventKind::click);
    EXPECT_EQ(logged[1].key, "kc:38");
    ASSERT_FALSE(events.empty());
    EXPECT_GE(events.back().t, kKillAfter - 1.4);
}

TEST_F(EventLoggerTest, RefusedStartLeavesNothing) {
    const auto file = folder() / "events.jsonl";
    auto logger = makeLogger(file);
    feed->setRefuses(true);
    EXPECT_FALSE(logger->start());
    std::this_thread::sleep_for(30ms);
    EXPECT_TRUE(logger->events().empty());
    EXPECT_FALSE(std::filesystem::exists(file));
    logger->stop();
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(EventLoggerTest, ALostListenerIsReportedAndTheTakeKeepsWhatCameBefore) {
    const auto file = folder() / "events.jsonl";
    auto logger = makeLogger(file);
    ASSERT_TRUE(logger->start());
    feed->deliver(button(Type::buttonPress, 1, 5, 5));
    EXPECT_FALSE(logger->listenerLost());
    ::testing::internal::CaptureStderr();
    feed->lose("connection to the X server broke");
    const std::string err = ::testing::internal::GetCapturedStderr();
    feed->deliver(button(Type::buttonPress, 1, 6, 6));
    logger->stop();

    EXPECT_TRUE(logger->listenerLost());
    EXPECT_EQ(err, "warning: input listener stopped: connection to the X server broke\n");
    int clicks = 0;
    for (const InputEvent& e : readEvents(file)) clicks += e.kind == EventKind::click;
    EXPECT_EQ(clicks, 1);
}

TEST_F(EventLoggerTest, DestroyedWhileEventsArriveStopsFirst) {
    const auto file = folder() / "events.jsonl";
    auto logger = makeLogger(file);
    std::atomic<int> calls{0};
    logger->setOnEvent([&](const InputEvent&) { ++calls; });
    ASSERT_TRUE(logger->start());
    std::atomic<bool> done{false};
    std::vector<std::thread> senders;
    for (int i = 0; i < 4; ++i)
        senders.emplace_back([&, i] {
            while (!done) {
                feed->deliver(button(Type::buttonPress, 1, i, i));
                feed->setPointer({double(i), double(i)});
            }
        });
    std::this_thread::sleep_for(100ms);
    logger.reset();
    const int atDestruction = calls.load();
    std::this_thread::sleep_for(50ms);
    done = true;
    for (auto& t : senders) t.join();

    EXPECT_GT(atDestruction, 0);
    EXPECT_EQ(calls.load(), atDestruction);
    EXPECT_FALSE(feed->running());
    EXPECT_EQ(readEvents(file).size(), static_cast<std::size_t>(atDestruction));
}

}  // namespace
