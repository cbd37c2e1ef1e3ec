#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "Printers.h"
#include "Scenario.h"
#include "planner/EditPlanner.h"

namespace {

using namespace mirvo;
using EditPlanner::applyZoomEdits;
using EditPlanner::Moment;
using Kind = EditPlanner::Moment::Kind;
using Edit = Overrides::ZoomEdit;
using Added = Overrides::AddedZoom;
using mirvo::testing::Session;

// Detected moments as the planner would hand them over; times chosen so that distances are exact
// in binary and the reach boundary is tested, not rounding.
const Moment kClickA{Kind::click, 0.25, 0.375, {50, 50}, Rect{40, 40, 30, 30}, "Open"};
const Moment kTypingB{Kind::typing, 1.0, 2.0, {200, 200}, Rect{150, 190, 300, 30}, "Name"};
const Moment kScrollC{Kind::scroll, 3.0, 3.5, {400, 400}};
const Moment kClickD{Kind::click, 3.5, 3.625, {600, 100}};
const std::vector<Moment> kMoments = {kClickA, kTypingB, kScrollC, kClickD};

Moment edited(Moment m, double key, std::optional<double> zoom, std::optional<double> hold) {
    m.editKey = key;
    m.forcedZoom = zoom;
    m.hold = hold;
    return m;
}

Moment movedTo(Moment m, double start) {
    m.end = start + (m.end - m.start);
    m.start = start;
    return m;
}

TEST(ZoomEdits, WithoutOverridesMomentsComeBackStablySorted) {
    EXPECT_EQ(applyZoomEdits(kMoments, {}, {}), kMoments);

    // Equal starts keep their order, whatever their kinds.
    const Moment clickAt3{Kind::click, 3.0, 3.125, {1, 1}};
    EXPECT_EQ(applyZoomEdits({kClickD, kScrollC, clickAt3, kClickA}, {}, {}),
              (std::vector<Moment>{kClickA, kScrollC, clickAt3, kClickD}));

    EXPECT_TRUE(applyZoomEdits({}, Overrides{.zoomEdits = {{1.0, 2.0, 1.0, 1.6}}}, {}).empty());
}

TEST(ZoomEdits, EditChangesTheNearestMomentWithinReach) {
    struct Case {
        const char* name;
        std::vector<Edit> edits;
        std::vector<Moment> expected;
    };
    const Case cases[] = {
        {"level only: hold stays absent",
         {{.sourceTime = 0.25, .level = 1.6}},
         {edited(kClickA, 0.25, 1.6, std::nullopt), kTypingB, kScrollC, kClickD}},
        {"exactly 0.35 s away applies",
         {{.sourceTime = 0.6, .hold = 2.0}},
         {edited(kClickA, 0.25, std::nullopt, 2.0), kTypingB, kScrollC, kClickD}},
        {"0.36 s away is ignored", {{.sourceTime = 0.61, .level = 1.9}}, kMoments},
        // 3.25 lies 0.25 s from both the scroll and the click after it.
        {"equally near: the earlier moment, even a scroll",
         {{.sourceTime = 3.25, .level = 1.35}},
         {kClickA, kTypingB, edited(kScrollC, 3.0, 1.35, std::nullopt), kClickD}},
        {"moving keeps the length and re-sorts",
         {{.sourceTime = 1.0, .newSourceTime = 4.5, .hold = 2.0, .level = 1.9}},
         {kClickA, kScrollC, kClickD, edited(movedTo(kTypingB, 4.5), 1.0, 1.9, 2.0)}},
        {"moving earlier",
         {{.sourceTime = 3.5, .newSourceTime = 0.0}},
         {edited(movedTo(kClickD, 0.0), 3.5, std::nullopt, std::nullopt), kClickA, kTypingB,
          kScrollC}},
        // The second edit finds the click where the first one put it, and keys it there.
        {"a later edit sees the earlier one's move",
         {{.sourceTime = 0.25, .newSourceTime = 2.5}, {.sourceTime = 2.5, .level = 1.35}},
         {kTypingB, edited(movedTo(kClickA, 2.5), 2.5, 1.35, std::nullopt), kScrollC, kClickD}},
        {"a later edit replaces level and hold, absent ones included",
         {{.sourceTime = 0.25, .level = 1.6}, {.sourceTime = 0.25, .hold = 3.0}},
         {edited(kClickA, 0.25, std::nullopt, 3.0), kTypingB, kScrollC, kClickD}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(applyZoomEdits(kMoments, Overrides{.zoomEdits = c.edits}, {}), c.expected);
    }
}

TEST(ZoomEdits, DeletionsRemoveZoomsByTheirOriginalTime) {
    struct Case {
        const char* name;
        Overrides overrides;
        std::vector<double> keptStarts;
    };
    const Case cases[] = {
        {"click within reach", {.deletedZoomSourceTimes = {0.5}}, {1.0, 3.0, 3.5}},
        {"typing run", {.deletedZoomSourceTimes = {1.25}}, {0.25, 3.0, 3.5}},
        {"exactly 0.35 s away", {.deletedZoomSourceTimes = {0.6}}, {1.0, 3.0, 3.5}},
        {"0.36 s away", {.deletedZoomSourceTimes = {1.36}}, {0.25, 1.0, 3.0, 3.5}},
        // Both the scroll and the click lie 0.25 s away; only the click goes.
        {"scrolls are never removed", {.deletedZoomSourceTimes = {3.25}}, {0.25, 1.0, 3.0}},
        {"scroll alone", {.deletedZoomSourceTimes = {3.0}}, {0.25, 1.0, 3.0, 3.5}},
        {"moved zoom deleted under its old time",
         {.zoomEdits = {{.sourceTime = 0.25, .newSourceTime = 5.0}},
          .deletedZoomSourceTimes = {0.25}},
         {1.0, 3.0, 3.5}},
        {"moved zoom not deleted at its new time",
         {.zoomEdits = {{.sourceTime = 0.25, .newSourceTime = 5.0}},
          .deletedZoomSourceTimes = {5.0}},
         {1.0, 3.0, 3.5, 5.0}},
        {"an added zoom survives a deletion at its time",
         {.addedZooms = {{.id = 6.0, .sourceTime = 6.0, .hold = 1.0, .level = 1.6}},
          .deletedZoomSourceTimes = {6.0}},
         {0.25, 1.0, 3.0, 3.5, 6.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> starts;
        for (const Moment& m : applyZoomEdits(kMoments, c.overrides, {})) starts.push_back(m.start);
        EXPECT_EQ(starts, c.keptStarts);
    }
}

TEST(ZoomEdits, AddedZoomsTakeTheUsersValuesAndThePointer) {
    const auto events = Session()
                            .move(1.0, {10, 10})
                            .move(2.0, {20, 20})
                            .click(2.5, {99, 99})
                            .move(3.0, {30, 30})
                            .events();
    struct Case {
        const char* name;
        double t;
        Vec2 pos;
    };
    const Case cases[] = {
        {"before the first move", 0.5, {10, 10}},
        {"on a move", 2.0, {20, 20}},
        {"between moves: the next move, not the click", 2.5, {30, 30}},
        {"after the last move", 4.0, {30, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Overrides o{
            .addedZooms = {{.id = 77.0, .sourceTime = c.t, .hold = 1.5, .level = 1.9}}};
        const Moment expected{.kind = Kind::added,
                              .start = c.t,
                              .end = c.t + 0.12,
                              .pos = c.pos,
                              .editKey = 77.0,
                              .forcedZoom = 1.9,
                              .hold = 1.5};
        EXPECT_EQ(applyZoomEdits({}, o, events), std::vector<Moment>{expected});
    }

    const Overrides o{.addedZooms = {{.id = 1.0, .sourceTime = 3.0, .hold = 0, .level = 1.35},
                                     {.id = 2.0, .sourceTime = 0.25, .hold = 0, .level = 1.6}}};
    // A recording without pointer samples puts the zoom at the origin.
    const auto noMoves = applyZoomEdits({}, o, Session().click(3.0, {99, 99}).events());
    ASSERT_EQ(noMoves.size(), 2u);
    EXPECT_EQ(noMoves[0].pos, (Vec2{0, 0}));
    EXPECT_EQ(noMoves[1].pos, (Vec2{0, 0}));

    // Added zooms join the sorted list after detected moments with the same start.
    std::vector<double> ids;
    std::vector<Kind> kinds;
    for (const Moment& m : applyZoomEdits(kMoments, o, events)) {
        kinds.push_back(m.kind);
        ids.push_back(m.editKey.value_or(-1));
    }
    EXPECT_EQ(kinds, (std::vector<Kind>{Kind::click, Kind::added, Kind::typing, Kind::scroll,
                                        Kind::added, Kind::click}));
    EXPECT_EQ(ids, (std::vector<double>{-1, 2.0, -1, -1, 1.0, -1}));
}

}  // namespace
