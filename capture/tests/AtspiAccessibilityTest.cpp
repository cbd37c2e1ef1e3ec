#include "platform/atspi/AtspiAccessibility.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <thread>
#include <utility>
#include <vector>

#include "AccessibilityBusClaim.h"
#include "AccessibleTestAppLayout.h"
#include "platform/tests/TestDesktop.h"

namespace {

using namespace mirvo;
using mirvo::testing::TestDesktop;
using platform::AccessibleElement;
using platform::PixelRect;
using Clock = std::chrono::steady_clock;
namespace app = mirvo::testing::accessible_test_app;

constexpr int kWidth = 400, kHeight = 400;

std::string output(const std::string& command) {
    std::string text;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe)) text += buffer;
        ::pclose(pipe);
    }
    return text;
}

// Polls `condition` every 50 ms for at most `limit`.
template <class Condition>
bool waitFor(Condition condition, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    while (!condition()) {
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// A running test application: where its client area is on the root window, from the X server.
struct TestApp {
    pid_t pid = 0;
    PixelRect client;
    PixelRect onScreen(const PixelRect& local) const {
        return {client.x + local.x, client.y + local.y, local.width, local.height};
    }
};

std::optional<TestApp> startApp(TestDesktop& desktop, int x, int y, std::string& why) {
    if (!std::filesystem::exists(MIRVO_ACCESSIBLE_TEST_APP)) {
        why = "the test application was not built";
        return std::nullopt;
    }
    TestApp started;
    started.pid = desktop.spawn({MIRVO_ACCESSIBLE_TEST_APP, std::to_string(x), std::to_string(y),
                                 std::to_string(kWidth), std::to_string(kHeight)});
    const std::string pid = std::to_string(started.pid);
    std::string window;
    // Ready once it has painted; then its one titled window carries its process id.
    const bool shown = waitFor(
        [&] {
            window = output("xdotool search --all --pid " + pid +
                            " --name 'Mirvo test app' "
                            "2>/dev/null | head -n 1");
            return !window.empty();
        },
        std::chrono::seconds(10));
    if (!shown) {
        why = "the test application did not show its window";
        return std::nullopt;
    }
    window.pop_back();
    const std::string info = output("xwininfo -id " + window);
    const auto field = [&](const std::string& name) {
        const auto at = info.find(name);
        return at == std::string::npos ? -1 : std::stoi(info.substr(at + name.size()));
    };
    started.client = {field("Absolute upper-left X:"), field("Absolute upper-left Y:"),
                      field("Width:"), field("Height:")};
    if (started.client.x < 0 || started.client.width != kWidth) {
        why = "cannot read the test window's geometry: " + info;
        return std::nullopt;
    }
    return started;
}

// Asks until the application has registered on the bus (a few hundred milliseconds after start).
std::optional<AccessibleElement> askUntilFound(platform::Accessibility& accessibility,
                                               const PixelRect& r) {
    std::optional<AccessibleElement> element;
    waitFor(
        [&] {
            element = accessibility.elementAt(r.x + r.width / 2.0, r.y + r.height / 2.0);
            return element.has_value();
        },
        std::chrono::seconds(10));
    return element;
}

void expectNear(const PixelRect& got, const PixelRect& want, const std::string& what) {
    constexpr int kSlack = 3;
    EXPECT_NEAR(got.x, want.x, kSlack) << what;
    EXPECT_NEAR(got.y, want.y, kSlack) << what;
    EXPECT_NEAR(got.width, want.width, kSlack) << what;
    EXPECT_NEAR(got.height, want.height, kSlack) << what;
}

TEST(AtspiAccessibility, FindsTheWidgetUnderAPointInTheTopmostApplication) {
    if (!mirvo::testing::claimTheAccessibilityBus())
        GTEST_SKIP() << mirvo::testing::kAccessibilityBusTaken;
    TestDesktop desktop({.accessibility = true});
    if (!desktop.ok()) GTEST_SKIP() << desktop.whyNot();
    std::string why;
    const std::optional<TestApp> first = startApp(desktop, 200, 150, why);
    if (!first) GTEST_SKIP() << why;
    const auto accessibility = platform::makeAtspiAccessibility();

    const PixelRect button = first->onScreen(app::pressButton());
    const std::optional<AccessibleElement> found = askUntilFound(*accessibility, button);
    ASSERT_TRUE(found) << "the test application never answered on the accessibility bus";

    struct Case {
        const char* what;
        PixelRect rect;
        AccessibleElement want;
    };
    const Case cases[] = {
        {"button", button, {"push button", "Press me", button, false}},
        {"one-line field",
         first->onScreen(app::searchField(kWidth)),
         {"text", "Search field", first->onScreen(app::searchField(kWidth)), false}},
        {"text view",
         first->onScreen(app::textView(kWidth)),
         {"text", "", first->onScreen(app::textView(kWidth)), true}},
    };
    for (const Case& c : cases) {
        // Near a corner as well as in the middle: the element answers for all of its area.
        for (const auto& [x, y] : {std::pair{c.rect.x + c.rect.width / 2.0, c.rect.y + 12.5},
                                   std::pair{c.rect.x + 3.0, c.rect.y + c.rect.height - 3.0}}) {
            const std::optional<AccessibleElement> element = accessibility->elementAt(x, y);
            ASSERT_TRUE(element) << c.what << " at " << x << "," << y;
            EXPECT_EQ(element->role, c.want.role) << c.what;
            EXPECT_EQ(element->name, c.want.name) << c.what;
            EXPECT_EQ(element->multiLine, c.want.multiLine) << c.what;
            expectNear(element->extents, c.want.extents, c.what);
        }
    }

    // The bare root window, far from the application, has no element; nor has a point off the
    // screen or no point at all.
    for (const auto& [x, y] : {std::pair{1800.0, 1000.0}, std::pair{-5.0, 5.0},
                               std::pair{70000.0, 5.0}, std::pair{std::nan(""), 5.0}})
        EXPECT_EQ(accessibility->elementAt(x, y), std::nullopt) << x << "," << y;

    // A second instance created later shares the bus connection and answers the same.
    EXPECT_EQ(platform::makeAtspiAccessibility()->elementAt(button.x + 5, button.y + 5),
              accessibility->elementAt(button.x + 5, button.y + 5));

    // The look-up time, for the record (a worker does it; nothing here is timed against a limit).
    std::vector<double> ms;
    for (int i = 0; i < 21; ++i) {
        const auto start = Clock::now();
        accessibility->elementAt(button.x + 5 + i, button.y + 5);
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::nth_element(ms.begin(), ms.begin() + ms.size() / 2, ms.end());
    std::cout << "median look-up: " << ms[ms.size() / 2] << " ms over " << ms.size() << '\n';

    // An application that stops answering gives nothing once the bus's time-out has passed (two
    // seconds, five while it is new), and answers again when it comes back.
    ::kill(first->pid, SIGSTOP);
    const auto start = Clock::now();
    EXPECT_EQ(accessibility->elementAt(button.x + 5, button.y + 5), std::nullopt);
    const std::chrono::duration<double> stalled = Clock::now() - start;
    EXPECT_LT(stalled.count(), 8);
    std::cout << "look-up at a stopped application: " << stalled.count() << " s\n";
    ::kill(first->pid, SIGCONT);
    EXPECT_TRUE(askUntilFound(*accessibility, button)) << "no answer after the application resumed";
}

TEST(AtspiAccessibility, TheTopmostWindowDecidesWhereWindowsOverlap) {
    if (!mirvo::testing::claimTheAccessibilityBus())
        GTEST_SKIP() << mirvo::testing::kAccessibilityBusTaken;
    TestDesktop desktop({.accessibility = true});
    if (!desktop.ok()) GTEST_SKIP() << desktop.whyNot();
    std::string why;
    const std::optional<TestApp> below = startApp(desktop, 200, 150, why);
    if (!below) GTEST_SKIP() << why;
    const auto accessibility = platform::makeAtspiAccessibility();
    ASSERT_TRUE(askUntilFound(*accessibility, below->onScreen(app::pressButton())));

    // The second window is mapped later, so it is on top; its field covers the first's button.
    const PixelRect button = below->onScreen(app::pressButton());
    const std::optional<TestApp> above =
        startApp(desktop, below->client.x, button.y - app::searchField(kWidth).y + 8, why);
    if (!above) GTEST_SKIP() << why;
    const PixelRect field = above->onScreen(app::searchField(kWidth));
    const int x = button.x + 20, y = std::max(button.y, field.y) + 4;
    ASSERT_TRUE(y < button.y + button.height && y < field.y + field.height)
        << "the window manager placed the second window elsewhere";

    std::optional<AccessibleElement> element;
    waitFor(
        [&] {
            element = accessibility->elementAt(x, y);
            return element && element->role != "push button";
        },
        std::chrono::seconds(10));
    ASSERT_TRUE(element);
    EXPECT_EQ(element->role, "text");
    EXPECT_EQ(element->name, "Search field");
    expectNear(element->extents, field, "the upper window's field");
}

TEST(AtspiAccessibility, WithoutTheAccessibilityBusNothingAnswersQuickly) {
    TestDesktop desktop;  // no session bus, no accessibility bus
    if (!desktop.ok()) GTEST_SKIP() << desktop.whyNot();
    std::string why;
    const std::optional<TestApp> started = startApp(desktop, 200, 150, why);
    if (!started) GTEST_SKIP() << why;
    const PixelRect button = started->onScreen(app::pressButton());

    const auto accessibility = platform::makeAtspiAccessibility();
    for (int i = 0; i < 3; ++i) {
        const auto start = Clock::now();
        EXPECT_EQ(accessibility->elementAt(button.x + 5, button.y + 5), std::nullopt);
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(1)) << "look-up " << i;
    }
}

TEST(AtspiAccessibility, WithoutAnXDisplayNothingAnswers) {
    const char* display = std::getenv("DISPLAY");
    const std::string saved = display ? display : "";
    ::setenv("DISPLAY", ":9999", 1);
    EXPECT_EQ(platform::makeAtspiAccessibility()->elementAt(10, 10), std::nullopt);
    if (display)
        ::setenv("DISPLAY", saved.c_str(), 1);
    else
        ::unsetenv("DISPLAY");
}

}  // namespace
