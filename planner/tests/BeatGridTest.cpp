#include "planner/BeatGrid.h"

#include <gtest/gtest.h>

#include "planner/PlanConfig.h"

namespace {

using namespace mirvo;

TEST(BeatGrid, BeatsAndNearestBeat) {
    EXPECT_EQ((BeatGrid{120, 0.5, 0, 2}.beats()), (std::vector<double>{0, 0.5, 1.0, 1.5}));
    EXPECT_TRUE((BeatGrid{120, 0, 0, 2}.beats().empty()));
    EXPECT_TRUE((BeatGrid{120, 0.5, 2, 2}.beats().empty()));

    struct Case {
        double t, beat;
    };
    const BeatGrid grid{120, 0.5, 0.25, 10};
    const Case cases[] = {{1.2, 1.25}, {1.5, 1.75}, {0.0, -0.25}, {-0.5, -0.75}, {0.24, 0.25}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(grid.nearestBeat(c.t), c.beat) << c.t;
    EXPECT_EQ((BeatGrid{0, 0, 0.25, 10}.nearestBeat(3.3)), 3.3);

    const BeatGrid back = json::decode<BeatGrid>(json::encode(grid));
    EXPECT_EQ(back, grid);
}

TEST(PlanConfig, DefaultsAndJson) {
    const PlanConfig c;
    EXPECT_EQ(c.zoomLevels, (std::vector<double>{1.0, 1.35, 1.6, 1.9}));
    EXPECT_EQ(json::decode<PlanConfig>(json::encode(c)), c);
    json::Json j = c;
    EXPECT_EQ(j.size(), 14u);
    j.erase("wideAfter");
    EXPECT_THROW(json::decode<PlanConfig>(j.dump()), json::DecodeError);
}

}  // namespace
