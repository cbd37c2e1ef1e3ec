#pragma once
// The limits within which the renderer can use the numbers of an edit plan. An "editplan.json" is
// outside input: it may come with a bundle from anyone, and a number that reads fine can still
// overflow a frame count, an allocation or a pixel coordinate, or keep an export busy for hours.
// The limits lie far beyond anything the planner and the settings make.
#include "EditPlan.h"

namespace mirvo {

struct PlanBounds {
    // Output sides, in pixels; even, as x264 wants them. The product makes no movie below 16, and
    // a movie of 2 × 2 pixels does not read back.
    static constexpr std::int64_t kMinOutputSide = 16;
    static constexpr std::int64_t kMaxOutputSide = 8192;
    static constexpr double kMinFps = 1;
    static constexpr double kMaxFps = 240;
    // Every time and every duration, in seconds: a day.
    static constexpr double kMaxSeconds = 86400;
    static constexpr double kMinSpeed = 0.01;
    // The settings speed typing and scrolling up to 100 times, and fitting a cut to the beat may
    // stretch that by a few per cent.
    static constexpr double kMaxSpeed = 1000;
    static constexpr double kMaxCameraZoom = 10;
    // Positions in recorded pixels, either way from the origin.
    static constexpr double kMaxPosition = 1e6;
    static constexpr double kMaxPadding = 0.45;  // of the canvas height, on each side
    // The shadow is blurred once per export, over a patch of about (6 shadowRadius +
    // 2 cornerRadius)² pixels with a kernel of 3 shadowRadius: at these limits that takes a few
    // seconds, at the style's 60 and 24 a tenth of one.
    static constexpr double kMaxCornerRadius = 1000;
    static constexpr double kMaxShadowRadius = 100;
    static constexpr double kMaxShadowOffset = 1000;  // pixels, either way
    static constexpr double kMaxCursorScale = 10;
    static constexpr double kMaxPatternScale = 10;  // tile height over the canvas height
    // Bubble side over the canvas height: half of it, so the bubble always fits the height. Its
    // shadow too is blurred once, at a cost that grows with the cube of the side.
    static constexpr double kMaxWebcamSize = 0.5;
    static constexpr double kMaxWebcamZoom = 10;
    static constexpr double kMinGainDb = -120;
    static constexpr double kMaxGainDb = 60;
    static constexpr double kMaxGain = 100;  // a sound cue's linear factor

    // Throws mirvo::Error (code 3, the writer cannot take the plan) whose description names the
    // first number outside its limits, e.g. "editplan.json: output.fps must be between 1 and
    // 240". Numbers only the timeline reads (the focus moments) are not checked.
    static void check(const EditPlan& plan);
};

}  // namespace mirvo
