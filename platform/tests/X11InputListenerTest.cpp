// The X11 listener under a private Xvfb, driven by xdotool through XTEST as a user's input would
// arrive: what it reports, where, with which modifiers, and that it ends cleanly however it ends.
#include "platform/x11/X11InputListener.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/tests/TestDesktop.h"

namespace mirvo::platform {
namespace {

using mirvo::testing::TestDesktop;
using Type = RawInputEvent::Type;
using namespace std::chrono_literals;

constexpr std::uint32_t kShift = 0x1, kControl = 0x4, kButton1 = 0x100, kButton3 = 0x400;

// Collects what a listener delivers, for a test thread to wait on.
class Collector {
  public:
    InputListener::Handler handler() {
        return [this](const RawInputEvent& e) {
            std::lock_guard lock(m_mutex);
            m_events.push_back(e);
            m_changed.notify_all();
        };
    }
    // Waits until at least `count` events came (or a few seconds passed), then a little longer
    // for any that should not come.
    std::vector<RawInputEvent> waitFor(std::size_t count) {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, 5s, [&] { return m_events.size() >= count; });
        lock.unlock();
        std::this_thread::sleep_for(150ms);
        return events();
    }
    std::vector<RawInputEvent> events() {
        std::lock_guard lock(m_mutex);
        return m_events;
    }
    void clear() {
        std::lock_guard lock(m_mutex);
        m_events.clear();
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<RawInputEvent> m_events;
};

std::size_t threadCount() {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/task"))
        ++n;
    return n;
}

// The thread count once it has come down to `expected` (or after a second): a joined thread may
// still be listed for a moment while the kernel finishes its exit.
std::size_t settledThreadCount(std::size_t expected) {
    std::size_t n = threadCount();
    for (int i = 0; i < 100 && n > expected; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        n = threadCount();
    }
    return n;
}

// What one xdotool command must give, in order. Each event: its type, its button or key, and the
// modifier and button bits its state must and must not have.
struct Expected {
    Type type;
    std::uint32_t buttonOrKeysym;
    std::uint32_t stateHas = 0;
    std::uint32_t stateLacks = 0;
    std::uint32_t shiftedKeysym = 0;  // 0: not checked
    double x = -1, y = -1;            // -1: the pointer's position before the command
};

struct Case {
    const char* name;
    const char* command;  // xdotool arguments; the pointer starts at 200,150
    std::vector<Expected> events;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << "xdotool " << c.command;
}

Expected press(std::uint32_t b, std::uint32_t lacks) {
    return {Type::buttonPress, b, 0, lacks};
}
Expected release(std::uint32_t b, std::uint32_t has) {
    return {Type::buttonRelease, b, has};
}
Expected keyPress(std::uint32_t keysym, std::uint32_t has = 0, std::uint32_t lacks = 0,
                  std::uint32_t shifted = 0) {
    return {Type::keyPress, keysym, has, lacks, shifted};
}

const Case kCases[] = {
    {"LeftClick", "click 1", {press(1, kButton1), release(1, kButton1)}},
    {"RightClick", "click 3", {press(3, kButton3), release(3, kButton3)}},
    {"CtrlC",
     "key ctrl+c",
     {keyPress(XK_Control_L, 0, kControl), keyPress(XK_c, kControl, kShift, XK_C)}},
    {"ShiftA", "key shift+a", {keyPress(XK_Shift_L, 0, kShift), keyPress(XK_a, kShift, 0, XK_A)}},
    {"TypedText",
     "type Hello",
     {keyPress(XK_Shift_L), keyPress(XK_h, kShift, 0, XK_H), keyPress(XK_e, 0, kShift),
      keyPress(XK_l, 0, kShift), keyPress(XK_l, 0, kShift), keyPress(XK_o, 0, kShift)}},
    // A key mapped while the listener runs is read with its new keysym. (Not xdotool's own
    // momentary mapping of a character off the keyboard: that is undone again before a listener
    // can ask what the key meant.)
    {"KeyMappedMeanwhile",
     "key a && xmodmap -e 'keycode 250 = eacute' && xdotool key eacute",
     {keyPress(XK_a), keyPress(XK_eacute)}},
    // With the second layout switched on, a key is read as that layout has it.
    {"SecondLayout",
     "key a && setxkbmap -layout us,ru -option grp:caps_toggle && xdotool key ISO_Next_Group "
     "sleep 0.2 key Cyrillic_ef key ISO_Next_Group",
     {keyPress(XK_a), keyPress(XK_ISO_Next_Group), keyPress(XK_Cyrillic_ef, 0, 0, XK_Cyrillic_EF),
      keyPress(XK_ISO_Next_Group)}},
    {"WheelUp", "click 4", {press(4, 0), release(4, 0)}},
    {"WheelDown", "click 5", {press(5, 0), release(5, 0)}},
    {"WheelLeft", "click 6", {press(6, 0), release(6, 0)}},
    {"WheelRight", "click 7", {press(7, 0), release(7, 0)}},
    {"Drag",
     "mousemove 100 100 mousedown 1 mousemove 300 200 mouseup 1",
     {{Type::buttonPress, 1, 0, kButton1, 0, 100, 100},
      {Type::buttonRelease, 1, kButton1, 0, 0, 300, 200}}},
};

class X11InputListenerEvents : public ::testing::TestWithParam<Case> {};

TEST_P(X11InputListenerEvents, ReportsXdotoolInputWithPositionAndState) {
    const Case& c = GetParam();
    TestDesktop desktop({.windowManager = false});
    if (!desktop.ok()) GTEST_SKIP() << desktop.whyNot();
    auto listener = makeX11InputListener();
    Collector collector;
    ASSERT_TRUE(listener->start(collector.handler(), nullptr));

    // One xdotool, so that the move is surely done when the command runs.
    ASSERT_EQ(desktop.run(std::string("xdotool mousemove 200 150 ") + c.command), 0);
    const auto got = collector.waitFor(c.events.size());
    listener->stop();

    ASSERT_EQ(got.size(), c.events.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE("event " + std::to_string(i));
        const Expected& want = c.events[i];
        const RawInputEvent& e = got[i];
        EXPECT_EQ(e.type, want.type);
        if (want.type == Type::keyPress) {
            EXPECT_EQ(e.keysym, want.buttonOrKeysym) << "state " << std::hex << e.state;
            EXPECT_NE(e.keycode, 0u);
            if (want.shiftedKeysym) {
                EXPECT_EQ(e.shiftedKeysym, want.shiftedKeysym);
            }
        } else {
            EXPECT_EQ(e.button, want.buttonOrKeysym);
        }
        EXPECT_EQ(e.state & want.stateHas, want.stateHas) << std::hex << e.state;
        EXPECT_EQ(e.state & want.stateLacks, 0u) << std::hex << e.state;
        EXPECT_EQ(e.x, want.x < 0 ? 200 : want.x);
        EXPECT_EQ(e.y, want.y < 0 ? 150 : want.y);
    }
}

INSTANTIATE_TEST_SUITE_P(Xdotool, X11InputListenerEvents, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(X11InputListener, PointerPositionFollowsThePointerAlsoWhileIdle) {
    TestDesktop desktop({.windowManager = false});
    if (!desktop.ok()) GTEST_SKIP() << desktop.whyNot();
    auto listener = makeX11InputListener();
    ASSERT_EQ(desktop.run("xdotool mousemove --sync 640 480"), 0);
    PointerPosition p = listener->pointerPosition();
    EXPECT_EQ(p.x, 640);
    EXPECT_EQ(p.y, 480);

    Collector collector;
    ASSERT_TRUE(listener->start(collector.handler(), nullptr));
    ASSERT_EQ(desktop.run("xdotool mousemove --sync 17 1079"), 0);
    p = listener->pointerPosition();
    EXPECT_EQ(p.x, 17);
    EXPECT_EQ(p.y, 1079);
}

TEST(X11InputListener, RefusesToStartWithoutRecordAndLeavesNothingRunning) {
    TestDesktop desktop({.windowManager = false, .serverArgs = {"-extension", "RECORD"}});
    if (!desktop.ok()) GTEST_SKIP() << desktop.whyNot();
    ASSERT_NE(desktop.run("xdpyinfo -queryExtensions | grep -q RECORD"), 0);
    auto listener = makeX11InputListener();
    const std::size_t threads = threadCount();
    Collector collector;
    EXPECT_FALSE(listener->start(collector.handler(), nullptr));
    EXPECT_EQ(settledThreadCount(threads), threads);
    // The pointer is still there to ask. (This server lacks XTEST as well, so xdotool can only
    // warp the pointer.)
    ASSERT_EQ(desktop.run("xdotool mousemove --sync 30 40 2>/dev/null"), 0);
    EXPECT_EQ(listener->pointerPosition().x, 30);
    listener->stop();
    EXPECT_EQ(settledThreadCount(threads), threads);
}

TEST(X11InputListener, StopEndsDeliveryAndStartListensAgain) {
    TestDesktop desktop({.windowManager = false});
    if (!desktop.ok()) GTEST_SKIP() << desktop.whyNot();
    auto listener = makeX11InputListener();
    Collector collector;
    const std::size_t threads = threadCount();
    ASSERT_TRUE(listener->start(collector.handler(), nullptr));
    ASSERT_EQ(desktop.run("xdotool click 1"), 0);
    EXPECT_EQ(collector.waitFor(2).size(), 2u);

    listener->stop();
    listener->stop();
    EXPECT_EQ(settledThreadCount(threads), threads);
    collector.clear();
    ASSERT_EQ(desktop.run("xdotool click 1 key x"), 0);
    std::this_thread::sleep_for(200ms);
    EXPECT_TRUE(collector.events().empty());

    ASSERT_TRUE(listener->start(collector.handler(), nullptr));
    ASSERT_EQ(desktop.run("xdotool click 3"), 0);
    const auto again = collector.waitFor(2);
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[0].button, 3u);
}

TEST(X11InputListener, StopFromInsideTheHandlerEndsDelivery) {
    TestDesktop desktop({.windowManager = false});
    if (!desktop.ok()) GTEST_SKIP() << desktop.whyNot();
    auto listener = makeX11InputListener();
    std::atomic<int> calls{0};
    ASSERT_TRUE(listener->start(
        [&](const RawInputEvent&) {
            ++calls;
            listener->stop();
        },
        nullptr));
    ASSERT_EQ(desktop.run("xdotool click 1 click 1"), 0);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(calls, 1);
}

TEST(X11InputListener, LosingTheServerReportsOnceAndEnds) {
    TestDesktop desktop({.windowManager = false});
    if (!desktop.ok()) GTEST_SKIP() << desktop.whyNot();
    auto listener = makeX11InputListener();
    Collector collector;
    std::mutex mutex;
    std::condition_variable lostSignal;
    std::vector<std::string> reasons;
    ASSERT_TRUE(listener->start(collector.handler(), [&](const std::string& reason) {
        std::lock_guard lock(mutex);
        reasons.push_back(reason);
        lostSignal.notify_all();
    }));
    ASSERT_EQ(desktop.run("xdotool click 1"), 0);
    ASSERT_EQ(collector.waitFor(2).size(), 2u);
    listener->pointerPosition();

    desktop.stopServer();
    {
        std::unique_lock lock(mutex);
        EXPECT_TRUE(lostSignal.wait_for(lock, 5s, [&] { return !reasons.empty(); }));
    }
    std::this_thread::sleep_for(300ms);
    listener->stop();
    ASSERT_EQ(reasons.size(), 1u);
    EXPECT_EQ(reasons[0], "the connection to the X server was lost");
    EXPECT_EQ(collector.events().size(), 2u);
    // The last position known stays; asking does not block or throw.
    listener->pointerPosition();
}

// Breaks every socket this process holds, as a network or server fault would break the
// listener's connections while the server itself stays.
void breakSockets() {
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ignored;
        const auto target = std::filesystem::read_symlink(entry.path(), ignored).string();
        if (target.rfind("socket:", 0) == 0)
            ::shutdown(std::stoi(entry.path().filename().string()), SHUT_RDWR);
    }
}

TEST(X11InputListener, ABrokenConnectionIsReplacedAndDeliveryGoesOn) {
    TestDesktop desktop({.windowManager = false});
    if (!desktop.ok()) GTEST_SKIP() << desktop.whyNot();
    auto listener = makeX11InputListener();
    Collector collector;
    std::atomic<int> lost{0};
    ASSERT_TRUE(listener->start(collector.handler(), [&](const std::string&) { ++lost; }));
    ASSERT_EQ(desktop.run("xdotool click 1"), 0);
    ASSERT_EQ(collector.waitFor(2).size(), 2u);

    breakSockets();
    // The fresh connection comes after a short wait; what happens before it is not seen.
    std::this_thread::sleep_for(500ms);
    ASSERT_EQ(desktop.run("xdotool click 3"), 0);
    const auto got = collector.waitFor(4);
    listener->stop();
    EXPECT_EQ(lost, 0);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[2].button, 3u);
    EXPECT_EQ(got[3].type, Type::buttonRelease);
}

TEST(X11InputListener, DestroyingWhileEventsArriveStopsTheCalls) {
    TestDesktop desktop({.windowManager = false});
    if (!desktop.ok()) GTEST_SKIP() << desktop.whyNot();
    desktop.spawn({"sh", "-c", "while :; do xdotool click 1 key a; done"});
    auto calls = std::make_shared<std::atomic<int>>(0);
    auto listener = makeX11InputListener();
    ASSERT_TRUE(listener->start(
        [calls](const RawInputEvent&) {
            ++*calls;
            std::this_thread::sleep_for(1ms);
        },
        nullptr));
    const auto until = std::chrono::steady_clock::now() + 5s;
    while (*calls < 20 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(10ms);
    ASSERT_GE(*calls, 20);
    listener.reset();
    const int atEnd = *calls;
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(*calls, atEnd);
}

}  // namespace
}  // namespace mirvo::platform
