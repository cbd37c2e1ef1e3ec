#pragma once
// The edit timeline's geometry as pure functions: where a time sits in a lane and back, the
// conversion between the timeline's time axis and source time, the ruler's step, ticks and labels,
// the card's size and each lane's rectangle in it, and how a lane places an item. Any thread; no
// state.
//
// Timeline time runs from 0 to D (the engine's timelineDuration); every lane maps it over its
// width W the same way, so an x position means the same time in every lane.
#include <QRectF>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace mirvo {
class RemapCurve;
}

namespace mirvo::app::timeline {

// Layout constants of the card, in device-independent pixels.
inline constexpr double kRulerHeight = 22;
inline constexpr double kVideoHeight = 56;
inline constexpr double kZoomHeight = 26;
inline constexpr double kAudioHeight = 34;
inline constexpr double kWordsHeight = 24;
inline constexpr double kLaneSpacing = 6;
inline constexpr double kCardPadding = 14;
inline constexpr double kCardCorner = 16;
inline constexpr double kLaneCorner = 7;
inline constexpr double kGrab = 12;  // a trim grabber's width

// The least length of timeline used in divisions, so an empty timeline (D = 0) maps cleanly.
inline constexpr double kLeastDuration = 0.001;

// The x of timeline time `t` in a lane `width` wide: width × clamp(t / max(D, 0.001), 0, 1).
double x(double t, double duration, double width);
// The timeline time under `xPos`: clamp(xPos / width, 0, 1) × max(D, 0.001); xPos itself stands
// for the fraction when the lane is narrower than 1.
double t(double xPos, double width, double duration);

// Between source time and timeline time through the timeline's curve; unchanged without one.
double toTimeline(double source, const RemapCurve* remap);
double toSource(double timeline, const RemapCurve* remap);

// The ruler's major step in seconds: the first of 1, 2, 5, 10, 15, 30, 60, 120 s whose spacing
// reaches 64; 120 when none does.
double rulerStep(double width, double duration);
// Major tick times 0, s, 2s, … up to max(D, 0.001) + 0.001; none while D is 0.
std::vector<double> majorTicks(double duration, double step);
// The minor ticks: each major interval in fifths, not past max(D, 0.001); none while D is 0.
std::vector<double> minorTicks(double duration, double step);

struct RulerLabel {
    double t = 0;
    double left = 0;  // the text's left edge in the lane
    QString text;     // "m:ss"
    bool operator==(const RulerLabel&) const = default;
};
inline constexpr double kLabelOffset = 3;  // a label starts this far right of its tick
inline constexpr double kLabelGap = 3;     // least room between two labels
// One label per tick time 0, s, 2s, … through max(D, 0.001), each starting 3 right of its tick
// (the last kept inside the lane); a label that would come closer than kLabelGap to the one
// before it is left out, so long recordings in narrow windows stay readable. `textWidth`
// measures a label in the ruler's font.
std::vector<RulerLabel> rulerLabels(double duration, double width,
                                    const std::function<double(const QString&)>& textWidth);

// An item of a lane at `x` (from the lane's left edge) and `width`, over the lane's full height.
struct LanePlacement {
    double x = 0;
    double width = 0;
    bool operator==(const LanePlacement&) const = default;
};
// Where an item goes in `lane`: at its placement, or over the whole lane without one.
QRectF place(const QRectF& lane, const std::optional<LanePlacement>& placement);

enum class Lane { ruler, video, zoom, audio, words };
inline constexpr Lane kLanes[] = {Lane::ruler, Lane::video, Lane::zoom, Lane::audio, Lane::words};

double laneHeight(Lane lane);
// Whether a lane gets a frame (all but the ruler).
bool framed(Lane lane);
// The height of the stacked lanes: 156, or 186 with the words lane.
double lanesHeight(bool words);
// The whole card, padding included.
double cardHeight(bool words);
// A lane's rectangle in a card `cardWidth` wide (card coordinates, padding included); the words
// lane is empty when not shown.
QRectF laneRect(Lane lane, double cardWidth, bool words);
// The width W that every lane gets in a card `cardWidth` wide.
double laneWidth(double cardWidth);

}  // namespace mirvo::app::timeline
