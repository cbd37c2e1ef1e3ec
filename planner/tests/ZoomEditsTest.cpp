#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <random>
#include <string>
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

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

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

// What every edit, deletion and added zoom did when each looked at every moment, every deletion
// and every pointer sample: the sorted look-ups must give the same moments, bit for bit.
std::vector<Moment> passOverEverything(std::vector<Moment> moments, const Overrides& overrides,
                                       const std::vector<InputEvent>& events) {
    if (!moments.empty()) {
        for (const Edit& edit : overrides.zoomEdits) {
            Moment* nearest = &moments.front();
            for (Moment& m : moments)
                if (std::abs(m.start - edit.sourceTime) <
                    std::abs(nearest->start - edit.sourceTime))
                    nearest = &m;
            if (!(std::abs(nearest->start - edit.sourceTime) <= EditPlanner::kEditReach)) continue;
            nearest->editKey = nearest->start;
            if (edit.newSourceTime) {
                const double shift = *edit.newSourceTime - nearest->start;
                nearest->start = *edit.newSourceTime;
                nearest->end += shift;
            }
            nearest->forcedZoom = edit.level;
            nearest->hold = edit.hold;
        }
    }
    std::erase_if(moments, [&](const Moment& m) {
        return m.kind != Kind::scroll &&
               overrides.zoomDeleted(m.editKey.value_or(m.start), EditPlanner::kEditReach);
    });
    std::vector<const InputEvent*> moves;
    for (const InputEvent& e : events)
        if (e.kind == EventKind::move) moves.push_back(&e);
    for (const Added& added : overrides.addedZooms) {
        Vec2 pos = moves.empty() ? Vec2{0, 0} : moves.back()->pos;
        for (const InputEvent* m : moves)
            if (m->t >= added.sourceTime) {
                pos = m->pos;
                break;
            }
        Moment m{Kind::added, added.sourceTime, added.sourceTime + 0.12, pos};
        m.editKey = added.id;
        m.forcedZoom = added.level;
        m.hold = added.hold;
        moments.push_back(std::move(m));
    }
    std::stable_sort(moments.begin(), moments.end(),
                     [](const Moment& a, const Moment& b) { return a.start < b.start; });
    return moments;
}

// The moments with every number in hexadecimal, NaN and the sign of zero included.
std::string exactly(const std::vector<Moment>& moments) {
    std::string out;
    const auto number = [&out](double v) {
        char text[40];
        std::snprintf(text, sizeof text, " %a", v);
        out += text;
    };
    const auto optional = [&](const std::optional<double>& v) {
        if (v)
            number(*v);
        else
            out += " -";
    };
    for (const Moment& m : moments) {
        out += std::to_string(static_cast<int>(m.kind));
        for (double v : {m.start, m.end, m.pos.x, m.pos.y}) number(v);
        optional(m.editKey);
        optional(m.forcedZoom);
        optional(m.hold);
        out += "\n";
    }
    return out;
}

TEST(ZoomEdits, SortedLookUpsGiveWhatAPassOverEverythingGave) {
    // Moments out of time order, two at one start, one moved far by the user later.
    const Moment clickAt2{Kind::click, 2.0, 2.125, {20, 20}};
    const Moment typingAt2{Kind::typing, 2.0, 3.0, {21, 21}};
    const Moment clickAt4{Kind::click, 4.0, 4.125, {40, 40}};
    const Moment scrollAt5{Kind::scroll, 5.0, 5.5, {50, 50}};
    const Moment clickAt6{Kind::click, 6.0, 6.125, {60, 60}};
    const std::vector<Moment> mixed = {clickAt6, clickAt2, scrollAt5, typingAt2, clickAt4};
    // In the file's order: a clock that stepped back, samples without a time.
    const std::vector<InputEvent> events = {
        {1.0, EventKind::move, {1, 1}},  {3.0, EventKind::move, {3, 3}},
        {2.0, EventKind::move, {2, 2}},  {2.5, EventKind::click, {7, 7}},
        {kNaN, EventKind::move, {9, 9}}, {5.0, EventKind::move, {5, 5}},
        {kNaN, EventKind::move, {8, 8}}};
    struct Case {
        const char* name;
        std::vector<Moment> moments;
        Overrides overrides;
        std::vector<InputEvent> events;
    };
    const Case cases[] = {
        {"two edits of one moment, the later one wins",
         mixed,
         {.zoomEdits = {{.sourceTime = 4.0, .level = 1.6}, {.sourceTime = 4.1, .hold = 2.0}}}},
        {"two moments at one start: the earlier in the list",
         mixed,
         {.zoomEdits = {{.sourceTime = 2.1, .level = 1.9}, {.sourceTime = 2.0, .level = 1.35}}}},
        {"equally near two moments: the earlier in the list, not in time",
         mixed,
         {.zoomEdits = {{.sourceTime = 5.0, .level = 1.6}, {.sourceTime = 3.0, .level = 1.6}}}},
        {"a move onto another moment, then an edit there",
         mixed,
         {.zoomEdits = {{.sourceTime = 6.0, .newSourceTime = 4.0},
                        {.sourceTime = 4.0, .level = 2.0},
                        {.sourceTime = 4.0, .level = 1.35}}}},
        {"a chain of moves carries one moment along",
         mixed,
         {.zoomEdits = {{.sourceTime = 2.0, .newSourceTime = 2.3},
                        {.sourceTime = 2.3, .newSourceTime = 2.6},
                        {.sourceTime = 2.6, .newSourceTime = 8.0},
                        {.sourceTime = 8.2, .level = 1.6}}}},
        {"edits of zooms that no longer exist",
         mixed,
         {.zoomEdits = {{.sourceTime = 10.0, .level = 1.6},
                        {.sourceTime = -3.0, .newSourceTime = 4.0},
                        {.sourceTime = 3.5, .hold = 1.0}}}},
        {"duplicate edits and deletions",
         mixed,
         {.zoomEdits = {{.sourceTime = 6.0, .level = 1.6}, {.sourceTime = 6.0, .level = 1.6}},
          .deletedZoomSourceTimes = {4.0, 4.0, 2.2, kNaN}}},
        {"deletions by the original time of moved zooms, near a scroll",
         mixed,
         {.zoomEdits = {{.sourceTime = 4.0, .newSourceTime = 5.2}},
          .deletedZoomSourceTimes = {4.3, 5.2, 5.0}}},
        {"rounding makes two starts equally near",
         {{Kind::click, 1e-30, 0.1, {1, 1}}, {Kind::click, 0.0, 0.1, {2, 2}}},
         {.zoomEdits = {{.sourceTime = 0.3, .level = 1.6}}}},
        {"the same the other way round",
         {{Kind::click, 0.0, 0.1, {2, 2}}, {Kind::click, 1e-30, 0.1, {1, 1}}},
         {.zoomEdits = {{.sourceTime = 0.3, .level = 1.6}}}},
        {"times that are not numbers or infinite",
         {clickAt2, {Kind::click, kInf, kInf, {}}, {Kind::click, kNaN, kNaN, {}}, clickAt4},
         {.zoomEdits = {{.sourceTime = kNaN, .level = 1.6},
                        {.sourceTime = kInf, .level = 1.6},
                        {.sourceTime = 4.0, .newSourceTime = kNaN},
                        {.sourceTime = 2.0, .level = 1.9}}}},
        {"a first moment moved to NaN stops every later edit",
         mixed,
         {.zoomEdits = {{.sourceTime = 6.0, .newSourceTime = kNaN},
                        {.sourceTime = 2.0, .level = 1.9}}}},
        {"added zooms where the clock stepped back, at NaN and far out",
         mixed,
         {.addedZooms = {{.id = 1, .sourceTime = 2.5, .hold = 1, .level = 1.6},
                         {.id = 2, .sourceTime = 1.5, .hold = 1, .level = 1.6},
                         {.id = 3, .sourceTime = 4.0, .hold = 1, .level = 1.6},
                         {.id = 4, .sourceTime = kNaN, .hold = 1, .level = 1.6},
                         {.id = 5, .sourceTime = -kInf, .hold = 1, .level = 1.6},
                         {.id = 6, .sourceTime = 7.0, .hold = 1, .level = 1.6}}},
         events},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(exactly(applyZoomEdits(c.moments, c.overrides, c.events)),
                  exactly(passOverEverything(c.moments, c.overrides, c.events)));
    }

    // Many of everything on a few minutes, times on a coarse grid so that edits meet duplicates,
    // ties and each other's moves.
    std::mt19937 random(42);
    const auto grid = [&random](int steps) {
        return std::uniform_int_distribution<int>(0, steps)(random) * 0.25;
    };
    std::vector<Moment> many;
    for (int k = 0; k < 400; ++k) {
        const double t = grid(800);
        many.push_back({k % 5 == 0 ? Kind::scroll : Kind::click, t, t + 0.5, {t, t}});
    }
    Overrides overrides;
    for (int k = 0; k < 300; ++k) {
        Edit edit{.sourceTime = grid(820) - 1, .level = 1.6};
        if (k % 3 == 0) edit.newSourceTime = grid(800);
        if (k % 4 == 0) edit.hold = 1.5;
        overrides.zoomEdits.push_back(edit);
    }
    for (int k = 0; k < 150; ++k) overrides.deletedZoomSourceTimes.push_back(grid(800) + 0.1);
    for (int k = 0; k < 200; ++k) {
        const double t = grid(810) - 1;
        overrides.addedZooms.push_back({t, t, 1, 1.9});
    }
    std::vector<InputEvent> moves;
    for (int k = 0; k < 2000; ++k)
        moves.push_back({grid(800), EventKind::move, {1.0 * k, 1.0 * k}});
    EXPECT_EQ(exactly(applyZoomEdits(many, overrides, moves)),
              exactly(passOverEverything(many, overrides, moves)));
}

}  // namespace
