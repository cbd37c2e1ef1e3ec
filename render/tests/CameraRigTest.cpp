#include "render/CameraRig.h"

#include <gtest/gtest.h>

namespace {

using namespace mirvo;

TEST(CameraRig, WithoutKeyframesHoldsTheCentre) {
    CameraRig rig({}, 1920, 1080);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(rig.step(i / 60.0, 1 / 60.0), (CameraRig::State{{960, 540}, 1}));
}

TEST(CameraRig, KeyframeInForce) {
    // Out of order, and two at 2 s: the later one in the input wins from 2 s on.
    const CameraRig rig({{2, {300, 300}, 2}, {0, {960, 540}, 1}, {2, {500, 500}, 1.5}, {5, {1, 1}, 1}},
                        1920, 1080);
    struct Case {
        double t;
        double x;
    };
    const Case cases[] = {{-1, 960}, {0, 960}, {1.99, 960}, {2, 500}, {4.9, 500}, {5, 1}, {99, 1}};
    for (const Case& c : cases) EXPECT_EQ(rig.target(c.t)->center.x, c.x) << c.t;
    EXPECT_FALSE(CameraRig({}, 1, 1).target(0));
}

TEST(CameraRig, SpringSteps) {
    CameraRig rig({{0, {0, 0}, 1}, {1, {1000, 500}, 2}}, 1920, 1080);
    // Before the jump the rig rests on its first keyframe.
    EXPECT_EQ(rig.step(0.5, 1 / 60.0), (CameraRig::State{{0, 0}, 1}));
    // dt = 0 changes nothing.
    EXPECT_EQ(rig.step(1, 0), (CameraRig::State{{0, 0}, 1}));
    // From rest the first step covers omega² dt² of the distance.
    const CameraRig::State s = rig.step(1, 1 / 60.0);
    EXPECT_NEAR(s.center.x / 1000, 6.5 * 6.5 / 3600, 1e-12);  // about 1.17 %
    EXPECT_NEAR(s.center.y / 500, 6.5 * 6.5 / 3600, 1e-12);
    EXPECT_NEAR(s.zoom - 1, 4.3 * 4.3 / 3600, 1e-12);  // about 0.51 %
    // Critically damped: it settles on the target without overshooting.
    double x = 0;
    for (int i = 0; i < 600; ++i) {
        const double next = rig.step(1 + i / 60.0, 1 / 60.0).center.x;
        EXPECT_GE(next, x - 1e-9);
        EXPECT_LE(next, 1000 + 1e-6);
        x = next;
    }
    EXPECT_NEAR(x, 1000, 0.01);
}

TEST(CameraRig, ReportedZoomIsFloored) {
    CameraRig rig({{0, {0, 0}, 0.05}}, 100, 100);
    EXPECT_EQ(rig.step(0, 1 / 60.0).zoom, 0.2);
    EXPECT_EQ(rig.zm().value, 0.05);  // the spring keeps its own value
}

}  // namespace
