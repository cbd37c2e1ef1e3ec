#include "core/Overrides.h"

#include <gtest/gtest.h>

#include <cmath>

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

}  // namespace
