#include "core/Overrides.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/OverrideIndex.h"

namespace {

using namespace mirvo;
using json::Json;

TEST(Overrides, EmptyFindsNothing) {
    const Overrides o;
    EXPECT_TRUE(o.isEmpty());
    for (double t : {0.0, 5.0, -3.0}) {
        EXPECT_FALSE(o.edit(t, 100));
        EXPECT_FALSE(o.zoomDisabled(t, 100));
        EXPECT_FALSE(o.zoomDeleted(t, 100));
    }
}

TEST(Overrides, NearestTimeQueries) {
    Overrides o;
    o.zoomEdits = {{4.0, {}, {}, 1.5}, {6.0, 7.0, {}, {}}, {6.0, {}, 2.0, {}}};
    o.disabledZoomSourceTimes = {2.0};
    o.deletedZoomSourceTimes = {9.0, 12.0};
    EXPECT_FALSE(o.isEmpty());

    struct EditCase {
        double t, tolerance;
        std::optional<double> found;  // sourceTime of the edit found
        std::optional<double> newSourceTime;
    };
    const EditCase edits[] = {
        {5.0, 1.0, 4.0, {}},                         // equally near: the earlier in the list
        {5.0, 0.5, {}, {}},   {5.5, 0.5, 6.0, 7.0},  // of two edits at 6.0 the first wins
        {6.0, 0.0, 6.0, 7.0}, {std::nan(""), 10, {}, {}},
    };
    for (const EditCase& c : edits) {
        SCOPED_TRACE(::testing::Message() << c.t << " ± " << c.tolerance);
        const auto e = o.edit(c.t, c.tolerance);
        ASSERT_EQ(e.has_value(), c.found.has_value());
        if (e) {
            EXPECT_EQ(e->sourceTime, *c.found);
            EXPECT_EQ(e->newSourceTime, c.newSourceTime);
        }
    }

    struct FlagCase {
        double t, tolerance;
        bool disabled, deleted;
    };
    const FlagCase flags[] = {
        {2.5, 0.5, true, false},  {2.5, 0.25, false, false},       {12.1, 0.2, false, true},
        {10.5, 1.5, false, true}, {std::nan(""), 5, false, false}, {2, std::nan(""), false, false},
    };
    for (const FlagCase& c : flags) {
        SCOPED_TRACE(::testing::Message() << c.t << " ± " << c.tolerance);
        EXPECT_EQ(o.zoomDisabled(c.t, c.tolerance), c.disabled);
        EXPECT_EQ(o.zoomDeleted(c.t, c.tolerance), c.deleted);
    }
}

TEST(Overrides, JsonForms) {
    const Overrides partial = json::decode<Overrides>(R"({"disabledZoomSourceTimes":[1.5]})");
    EXPECT_EQ(partial.disabledZoomSourceTimes, std::vector<double>{1.5});
    EXPECT_TRUE(partial.removedRanges.empty() && partial.zoomEdits.empty() &&
                partial.addedZooms.empty() && partial.deletedZoomSourceTimes.empty());

    const Json empty = Json::parse(json::encode(Overrides{}));
    EXPECT_EQ(empty.size(), 5u);
    for (const auto& [key, value] : empty.items()) EXPECT_EQ(value, Json::array()) << key;

    EXPECT_EQ(json::encode(Overrides::ZoomEdit{3, {}, {}, {}}, {json::Layout::Compact, false}),
              R"({"sourceTime":3})");
    EXPECT_THROW(json::decode<Overrides::AddedZoom>(R"({"id":1,"sourceTime":2,"hold":1})"),
                 json::DecodeError);
    EXPECT_THROW(json::decode<Overrides>(R"({"removedRanges":[{"start":1}]})"), json::DecodeError);

    Overrides full;
    full.disabledZoomSourceTimes = {1};
    full.removedRanges = {{2, 3.5}};
    full.zoomEdits = {{4, 4.5, 2, 1.8}};
    full.addedZooms = {{1000001, 8, 1.5, 2}};
    full.deletedZoomSourceTimes = {9};
    EXPECT_EQ(json::decode<Overrides>(json::encode(full)), full);
}

// Every field of an edit, NaN and the sign of zero included.
std::string exactly(const Overrides::ZoomEdit& e) {
    std::string out;
    for (const std::optional<double>& v :
         {std::optional(e.sourceTime), e.newSourceTime, e.hold, e.level}) {
        char text[40];
        std::snprintf(text, sizeof text, v ? "%a " : "- ", v.value_or(0));
        out += text;
    }
    return out;
}

// The sorted look-ups answer every question as the pass over the lists does, on lists as files and
// old versions leave them: out of order, with duplicates and overlaps, NaN and infinite times.
TEST(OverrideIndex, AnswersAsThePassOverEveryCorrection) {
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        Overrides overrides;
    };
    const Case cases[] = {
        {"none", {}},
        {"out of order, overlapping",
         {.disabledZoomSourceTimes = {9.0, 2.0, 2.2, 7.5},
          .zoomEdits =
              {{8.0, {}, {}, 1.5}, {2.0, 3.0, {}, {}}, {2.3, {}, 2.0, {}}, {5.0, {}, {}, 2}},
          .deletedZoomSourceTimes = {12.0, 0.5, 0.6}}},
        {"duplicates: the first of them",
         {.disabledZoomSourceTimes = {4.0, 4.0},
          .zoomEdits =
              {{6.0, 7.0, {}, {}}, {4.0, {}, {}, 1.6}, {6.0, {}, 2.0, {}}, {4.0, 9.0, {}, {}}},
          .deletedZoomSourceTimes = {4.0, 4.0, 4.0}}},
        {"equally near: the earlier in the list, not in time",
         {.zoomEdits =
              {{6.0, {}, {}, 1.9}, {4.0, {}, {}, 1.35}, {5.5, {}, {}, 1.6}, {4.5, {}, {}, 2}}}},
        {"rounding makes two times equally near",
         {.zoomEdits = {{1e-30, {}, {}, 1.9}, {0.0, {}, {}, 1.35}, {0.6, {}, {}, 1.6}}}},
        {"the same the other way round",
         {.zoomEdits = {{0.0, {}, {}, 1.35}, {1e-30, {}, {}, 1.9}, {-0.0, {}, {}, 2}}}},
        {"NaN first: the pass never leaves it",
         {.disabledZoomSourceTimes = {nan, 3.0},
          .zoomEdits = {{nan, {}, {}, 1.35}, {3.0, {}, {}, 1.9}},
          .deletedZoomSourceTimes = {nan, 3.0}}},
        {"NaN and infinite times later",
         {.disabledZoomSourceTimes = {inf, 3.0, nan, -inf},
          .zoomEdits =
              {{3.0, {}, {}, 1.9}, {nan, {}, {}, 1.35}, {inf, {}, {}, 2}, {-inf, 1, {}, {}}},
          .deletedZoomSourceTimes = {-inf, nan, 3.0, inf}}},
        {"only infinite times",
         {.disabledZoomSourceTimes = {inf},
          .zoomEdits = {{inf, {}, {}, 2}, {-inf, {}, {}, 1.35}},
          .deletedZoomSourceTimes = {-inf}}},
    };
    std::vector<double> times = {nan, 1e-30, -0.0, 0.3, 0.35, 0.6, 5.0, 100.0, -100.0};
    for (double t = -1; t <= 14; t += 0.05) times.push_back(t);
    const double tolerances[] = {0, 0.2, 0.25, 0.35, 1, 1000, inf, nan, -1};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const OverrideIndex index(c.overrides);
        for (double t : times)
            for (double d : tolerances) {
                SCOPED_TRACE(::testing::Message() << t << " ± " << d);
                const auto expected = c.overrides.edit(t, d);
                const auto found = index.edit(t, d);
                ASSERT_EQ(found.has_value(), expected.has_value());
                if (found) {
                    EXPECT_EQ(exactly(*found), exactly(*expected));
                }
                EXPECT_EQ(index.zoomDisabled(t, d), c.overrides.zoomDisabled(t, d));
                EXPECT_EQ(index.zoomDeleted(t, d), c.overrides.zoomDeleted(t, d));
            }
        // Unlike the pass, an infinite time finds nothing, whatever the tolerance.
        for (double t : {inf, -inf}) {
            EXPECT_FALSE(index.edit(t, inf));
            EXPECT_FALSE(index.zoomDisabled(t, inf) || index.zoomDeleted(t, inf));
        }
    }
}

}  // namespace
