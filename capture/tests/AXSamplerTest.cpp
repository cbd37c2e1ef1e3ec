#include "capture/AXSampler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/FakeAccessibility.h"

namespace {

using namespace mirvo;
using platform::AccessibleElement;
using platform::FakeAccessibility;
using platform::PixelRect;

TEST(AXSampler, RoleNames) {
    struct Case {
        const char* busRole;
        bool multiLine;
        const char* axRole;
    };
    const Case cases[] = {
        // Fields that take a line of input.
        {"entry", false, "AXTextField"},
        {"password text", false, "AXTextField"},
        {"spin button", false, "AXTextField"},
        {"text", false, "AXTextField"},
        // Toolkits name a text view "text" as well; its lines tell it apart.
        {"text", true, "AXTextArea"},
        {"paragraph", false, "AXTextArea"},
        {"document text", false, "AXTextArea"},
        {"document web", false, "AXTextArea"},
        {"terminal", false, "AXTextArea"},
        // The rest: "AX" and the role in CamelCase.
        {"push button", false, "AXPushButton"},
        {"check box", false, "AXCheckBox"},
        {"page tab list", false, "AXPageTabList"},
        {"frame", false, "AXFrame"},
        // Nothing known.
        {"", false, "AXUnknown"},
        {"unknown", false, "AXUnknown"},
        {"invalid", false, "AXUnknown"},
        {" - ", false, "AXUnknown"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(capture::axRoleName(c.busRole, c.multiLine), c.axRole)
            << '"' << c.busRole << "\" multiLine " << c.multiLine;
}

struct Result {
    std::string role;
    std::optional<std::string> title;
    PixelRect extents;
};

// Samples one point and waits for the sampler's answer; nullopt when it gives none.
std::optional<Result> sampleOnce(const std::optional<AccessibleElement>& element) {
    auto fake = std::make_unique<FakeAccessibility>();
    FakeAccessibility& accessibility = *fake;
    accessibility.setElement(element);
    std::promise<Result> answered;
    {
        capture::AXSampler sampler(std::move(fake));
        sampler.sample(12, 34,
                       [&](const std::string& role, const std::optional<std::string>& title,
                           const PixelRect& extents) {
                           answered.set_value({role, title, extents});
                       });
        // The look-up is done once the fake has been asked; stopping then waits for the callback.
        while (accessibility.lookups() == 0) std::this_thread::yield();
    }
    auto future = answered.get_future();
    if (future.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return std::nullopt;
    return future.get();
}

TEST(AXSampler, GivesTheMappedRoleTheNameAsTitleAndTheExtents) {
    const std::optional<Result> button =
        sampleOnce(AccessibleElement{"push button", "Press me", {10, 20, 120, 32}, false});
    ASSERT_TRUE(button);
    EXPECT_EQ(button->role, "AXPushButton");
    EXPECT_EQ(button->title, "Press me");
    EXPECT_EQ(button->extents, (PixelRect{10, 20, 120, 32}));

    const std::optional<Result> view =
        sampleOnce(AccessibleElement{"text", "", {0, 0, 300, 100}, true});
    ASSERT_TRUE(view);
    EXPECT_EQ(view->role, "AXTextArea");
    EXPECT_EQ(view->title, std::nullopt) << "an empty name is no title";
}

TEST(AXSampler, NoCallbackWithoutAnElementWithArea) {
    const std::optional<AccessibleElement> cases[] = {
        std::nullopt,
        AccessibleElement{"push button", "a", {10, 20, 0, 32}, false},
        AccessibleElement{"push button", "a", {10, 20, 120, 0}, false},
        AccessibleElement{"push button", "a", {10, 20, -5, 32}, false},
    };
    for (const auto& element : cases)
        EXPECT_FALSE(sampleOnce(element)) << (element ? element->extents.width : -1);
}

// Holds each look-up until the test lets it go.
class GatedAccessibility final : public platform::Accessibility {
  public:
    std::optional<AccessibleElement> elementAt(double, double) override {
        std::unique_lock lock(m_mutex);
        ++m_entered;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_open; });
        return AccessibleElement{"push button", "Press me", {0, 0, 10, 10}, false};
    }
    void waitUntilEntered(int count) {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_entered >= count; });
    }
    void open() {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    int entered() {
        std::lock_guard lock(m_mutex);
        return m_entered;
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_entered = 0;
    bool m_open = false;
};

TEST(AXSampler, StoppingDropsQueuedLookUpsAndCallsNothingAfterwards) {
    for (const bool destroy : {false, true}) {
        auto gated = std::make_unique<GatedAccessibility>();
        GatedAccessibility& accessibility = *gated;
        auto sampler = std::make_unique<capture::AXSampler>(std::move(gated));
        std::atomic<int> calls{0};
        const auto count = [&](const std::string&, const std::optional<std::string>&,
                               const PixelRect&) { ++calls; };
        sampler->sample(1, 1, count);
        accessibility.waitUntilEntered(1);  // the first look-up runs; the next two wait in line
        sampler->sample(2, 2, count);
        sampler->sample(3, 3, count);

        auto stopped = std::async(std::launch::async, [&] {
            if (destroy)
                sampler.reset();
            else
                sampler->stop();
        });
        // Stopping waits for the running look-up; let it go once the stop has begun.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        accessibility.open();
        stopped.get();

        const int afterStop = calls;
        EXPECT_LE(afterStop, 1) << "queued look-ups ran (destroy " << destroy << ")";
        if (!destroy) {
            sampler->sample(4, 4, count);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            EXPECT_EQ(accessibility.entered(), 1) << "a look-up ran after stop()";
            sampler.reset();
        }
        EXPECT_EQ(calls, afterStop) << "a callback ran after the stop (destroy " << destroy << ")";
    }
}

TEST(AXSampler, WithoutAnAccessibilityServiceNothingIsLookedUp) {
    capture::AXSampler sampler(nullptr);
    bool called = false;
    sampler.sample(1, 1, [&](auto&&...) { called = true; });
    sampler.stop();
    EXPECT_FALSE(called);
}

}  // namespace
