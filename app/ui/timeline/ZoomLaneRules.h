#pragma once
// What the zoom lane decides without a window: where a bar sits while dragged, which part of a bar
// stretches it, what a finished drag hands the model, and the texts of its menus and tooltip. Pure
// functions over lane positions in points and times in seconds.
#include <QRectF>
#include <QString>
#include <array>
#include <cstddef>
#include <optional>
#include <vector>

#include "core/EditPlanTracks.h"

namespace mirvo::app::zoomlane {

inline constexpr double kMinBarWidth = 10;
inline constexpr double kLabelWidth = 34;    // a bar wider than this shows its level
inline constexpr double kTapDistance = 3;    // a bar press moving less is a tap
inline constexpr double kScrubDistance = 6;  // in empty lane space, less moves no playhead
inline constexpr std::array<double, 4> kLevels{1.35, 1.6, 1.9, 2.1};

enum class DragKind { move, resize };

// The right-hand part of a bar, in points, whose press stretches the bar instead of moving it.
double resizeZone(double barWidth);
// What a press `pressX` does on a bar from x0 to x1 (lane points, the raw span).
DragKind dragKind(double pressX, double x0, double x1);

struct BarRect {
    double left = 0;
    double width = 0;
    bool operator==(const BarRect&) const = default;
};
// A bar from x0 to x1 drawn with a drag's offsets: never left of the lane, never under 10 wide.
BarRect barRect(double x0, double x1, double moveOffset = 0, double resizeOffset = 0);

// 0 at level 1, 1 at 2.1 and above: how strongly a bar is filled.
double levelFraction(double zoom);
// The bar's own label, "1.6×".
QString levelText(double zoom);
// A level entry of the bar menu, "1.4×" for 1.35, and whether it carries the check for `zoom`.
QString levelEntryTitle(double level);
bool levelEntryChecked(double level, double zoom);
// The "Zoom level" section for a bar at `zoom`: the four levels, and the bar's own level in its
// place when none of them is it, so that one entry always carries the check. Titles that would
// read alike ("1.4×" for 1.35 and for 1.4) show every digit instead.
struct LevelEntry {
    double level = 0;
    QString title;
    bool checked = false;
};
std::vector<LevelEntry> levelEntries(double zoom);
// Where a bar's label goes: centred in the part of the bar that no later bar covers (`freeRight`,
// the nearest left edge of a bar starting inside this one, or the bar's own right), with room
// for the grip; none when the label does not fit there.
std::optional<QRectF> labelPlace(const QRectF& bar, double freeRight, const QSizeF& label);
QString switchTitle(bool enabled);
// "Restore 3 Deleted Zooms"; none when nothing was deleted.
std::optional<QString> restoreTitle(std::size_t deleted);
QString tooltip(double zoom, bool enabled);
// The text over an empty lane: a hint once there is a time axis, else nothing.
QString emptyHint(double timelineDuration);

// The zoom's new moment after its bar's left edge went from source time s0 to s1: shifted by the
// same source-time distance.
double movedSource(double s0, double s1, double effTime);
// The hold that puts the zoom's end at source time `end`.
double stretchedHold(double end, double effTime);

// What a tap on a bar toggles: the planner keys switched-off zooms by the bar's own moment, so that
// moment is what counts, taken from the matching focus moment when one is listed (within 0.01 s)
// and built from the bar otherwise (a bar added since the last export has none).
FocusMoment toggledMoment(const std::vector<FocusMoment>& moments, double barSourceTime);

}  // namespace mirvo::app::zoomlane
