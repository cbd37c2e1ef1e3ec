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
    const CameraRig rig(
        {{2, {300, 300}, 2}, {0, {960, 540}, 1}, {2, {500, 500}, 1.5}, {5, {1, 1}, 1}}, 1920, 1080);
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

// Zooming in, panning, and zooming back out from 1.9x: each move follows the plain springs until
// its very end, then rests exactly on its target and stays there.
TEST(CameraRig, MovesComeToRestOnTheirTarget) {
    struct Case {
        const char* name;
        CameraKeyframe from, to;
    };
    const Case cases[] = {
        {"zoom in", {0, {960, 540}, 1}, {1, {400, 300}, 1.9}},
        {"pan", {0, {400, 300}, 1.9}, {1, {1500, 800}, 1.9}},
        {"zoom out", {0, {1500, 800}, 1.9}, {1, {960, 540}, 1}},
    };
    constexpr double dt = 1 / 60.0;
    for (const Case& c : cases) {
        CameraRig rig({c.from, c.to}, 1920, 1080);
        // The same springs without a rest.
        CameraRig::Spring x{c.from.center.x, 0, 6.5, 1}, z{c.from.zoom, 0, 4.3, 1};
        auto plain = [&](CameraRig::Spring& s, double target) {
            s.velocity += (-2 * s.omega * s.velocity - s.omega * s.omega * (s.value - target)) * dt;
            s.value += s.velocity * dt;
        };
        int restsFrom = -1;
        for (int i = 0; i < 8 * 60; ++i) {
            const double t = 1 + i * dt;
            const CameraRig::State state = rig.step(t, dt);
            plain(x, c.to.center.x);
            plain(z, c.to.zoom);
            const bool rests = state == CameraRig::State{c.to.center, c.to.zoom};
            if (rests && restsFrom < 0) restsFrom = i;
            if (restsFrom >= 0) {
                // Once there, it stays, still.
                ASSERT_TRUE(rests) << c.name << " frame " << i;
                EXPECT_EQ(rig.cx().velocity, 0);
                EXPECT_EQ(rig.cy().velocity, 0);
                EXPECT_EQ(rig.zm().velocity, 0);
                // The snap moved it by next to nothing: a thousandth of a recorded pixel, a
                // millionth of the zoom.
                EXPECT_NEAR(x.value, c.to.center.x, 1e-3) << c.name;
                EXPECT_NEAR(z.value / c.to.zoom, 1, 1e-6) << c.name;
            } else if (c.from.center.x != c.to.center.x || c.from.zoom != c.to.zoom) {
                // Until then the motion is the plain springs', bit for bit, on the axes that move
                // (an axis that rests early stops exactly where the plain one barely creeps).
                if (rig.cx().velocity != 0) {
                    EXPECT_EQ(state.center.x, x.value) << c.name << i;
                }
                if (rig.zm().velocity != 0) {
                    EXPECT_EQ(state.zoom, z.value) << c.name << i;
                }
            }
        }
        // A pan of 1100 px rests after about 3 s, a zoom by 0.9 after about 4.3 s (the plain
        // zoom spring is still 5e-4 off after 2.3 s).
        EXPECT_GE(restsFrom, 0) << c.name;
        EXPECT_LT(restsFrom, 4.5 * 60) << c.name;
    }
}

TEST(CameraRig, StepOfNoTimeDoesNotSnap) {
    CameraRig rig({{0, {0, 0}, 1}, {1, {0.0001, 0}, 1}}, 100, 100);
    EXPECT_EQ(rig.step(1, 0).center.x, 0);
    EXPECT_EQ(rig.step(1, 1 / 60.0).center.x, 0.0001);  // close and slow enough: at rest at once
}

// At every frame rate an export may use, each move from rest heads for its target without
// passing it or turning back, and ends resting on it; the springs' plain step flipped the zoom
// about its target every frame at 5 fps and grew without bound below that.
TEST(CameraRig, SettlesAtLowFrameRates) {
    struct Move {
        const char* name;
        CameraKeyframe from, to;
    };
    const Move moves[] = {
        {"zoom in", {0, {960, 540}, 1}, {1, {960, 540}, 1.9}},
        {"zoom out", {0, {960, 540}, 1.9}, {1, {960, 540}, 1}},
        {"pan", {0, {400, 300}, 1.9}, {1, {1500, 800}, 1.9}},
    };
    for (const double fps : {1.0, 2.0, 5.0, 8.0}) {
        for (const Move& m : moves) {
            const double dt = 1 / fps;
            CameraRig rig({m.from, m.to}, 1920, 1080);
            CameraRig::State previous{m.from.center, m.from.zoom};
            // Distance still to go, per axis, signed as at the start.
            auto ahead = [&](double value, double from, double to) {
                return from == to ? 0.0 : (to - value) / (to - from);
            };
            bool rests = false;
            for (int i = 0; i < 10 * fps; ++i) {
                const CameraRig::State s = rig.step(1 + i * dt, dt);
                const double gx = ahead(s.center.x, m.from.center.x, m.to.center.x);
                const double gz = ahead(s.zoom, m.from.zoom, m.to.zoom);
                const double px = ahead(previous.center.x, m.from.center.x, m.to.center.x);
                const double pz = ahead(previous.zoom, m.from.zoom, m.to.zoom);
                EXPECT_GE(gx, 0) << m.name << " at " << fps << " fps, frame " << i;
                EXPECT_GE(gz, 0) << m.name << " at " << fps << " fps, frame " << i;
                EXPECT_LE(gx, px) << m.name << " at " << fps << " fps, frame " << i;
                EXPECT_LE(gz, pz) << m.name << " at " << fps << " fps, frame " << i;
                previous = s;
                rests = s == CameraRig::State{m.to.center, m.to.zoom};
            }
            EXPECT_TRUE(rests) << m.name << " at " << fps << " fps";
            EXPECT_EQ(rig.cx().velocity, 0) << m.name << " at " << fps << " fps";
            EXPECT_EQ(rig.zm().velocity, 0) << m.name << " at " << fps << " fps";
        }
    }
}

// At 30 and 60 fps every step is the springs' plain semi-implicit Euler step, bit for bit, until
// the rest.
TEST(CameraRig, CommonRatesTakeThePlainStep) {
    for (const double fps : {30.0, 60.0}) {
        const double dt = 1 / fps;
        CameraRig rig({{0, {960, 540}, 1}, {1, {400, 300}, 1.9}}, 1920, 1080);
        CameraRig::Spring x{960, 0, 6.5, 1}, z{1, 0, 4.3, 1};
        auto plain = [&](CameraRig::Spring& s, double target) {
            s.velocity += (-2 * s.omega * s.velocity - s.omega * s.omega * (s.value - target)) * dt;
            s.value += s.velocity * dt;
        };
        for (int i = 0; i < 2 * fps; ++i) {  // the first two seconds: still moving
            const CameraRig::State s = rig.step(1 + i * dt, dt);
            plain(x, 400);
            plain(z, 1.9);
            ASSERT_EQ(s.center.x, x.value) << fps << " fps, frame " << i;
            ASSERT_EQ(s.zoom, z.value) << fps << " fps, frame " << i;
        }
    }
}

}  // namespace
