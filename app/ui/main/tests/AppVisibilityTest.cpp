#include <gtest/gtest.h>

#include "app/ui/main/AppVisibility.h"

namespace mirvo::app {
namespace {

TEST(AppVisibility, StackingOrderFollowsTheWindowManagersList) {
    using Order = std::vector<std::size_t>;
    struct Case {
        const char* name;
        std::vector<std::uint32_t> windows;  // in the toolkit's order
        std::vector<std::uint32_t> stacking;
        std::optional<std::size_t> active;
        Order expected;  // bottom first
    };
    const Case cases[] = {
        {"reversed by the list", {11, 12, 13}, {13, 12, 11}, std::nullopt, {2, 1, 0}},
        {"others' windows in between", {11, 12}, {40, 12, 41, 11, 42}, std::nullopt, {1, 0}},
        {"the list outranks the active window", {11, 12}, {12, 11}, 1, {1, 0}},
        {"unlisted and windowless ones go below, in order",
         {11, 0, 12, 30},
         {12, 11},
         std::nullopt,
         {1, 3, 2, 0}},
        {"no list: the toolkit's order", {11, 12, 13}, {}, std::nullopt, {0, 1, 2}},
        {"no list: the active window on top", {11, 12, 13}, {}, 0, {1, 2, 0}},
        {"nothing to order", {}, {12, 11}, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(stackingOrder(c.windows, c.stacking, c.active), c.expected);
    }
}

}  // namespace
}  // namespace mirvo::app
