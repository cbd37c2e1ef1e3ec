#include "app/ui/timeline/TimelineGeometry.h"

#include <algorithm>
#include <array>

#include "app/ui/inspector/MusicTrimBar.h"
#include "core/RemapCurve.h"

namespace mirvo::app::timeline {

namespace {

constexpr std::array<double, 8> kStepCandidates{1, 2, 5, 10, 15, 30, 60, 120};
constexpr double kLeastStepSpacing = 64;
constexpr double kTickSlack = 0.001;

double extent(double duration) {
    return std::max(duration, kLeastDuration);
}

}  // namespace

double x(double t, double duration, double width) {
    return width * std::clamp(t / extent(duration), 0.0, 1.0);
}

double t(double xPos, double width, double duration) {
    const double fraction = width < 1 ? xPos : xPos / width;
    return std::clamp(fraction, 0.0, 1.0) * extent(duration);
}

double toTimeline(double source, const RemapCurve* remap) {
    return remap ? remap->outputTime(source) : source;
}

double toSource(double timeline, const RemapCurve* remap) {
    return remap ? remap->sourceTime(timeline) : timeline;
}

double rulerStep(double width, double duration) {
    for (double candidate : kStepCandidates)
        if (x(candidate, duration, width) >= kLeastStepSpacing) return candidate;
    return kStepCandidates.back();
}

std::vector<double> majorTicks(double duration, double step) {
    std::vector<double> ticks;
    if (duration <= 0 || step <= 0) return ticks;
    // Accumulated, not multiplied: the last tick lands where repeated steps put it.
    for (double tick = 0; tick <= extent(duration) + kTickSlack; tick += step)
        ticks.push_back(tick);
    return ticks;
}

std::vector<double> minorTicks(double duration, double step) {
    std::vector<double> ticks;
    const double minor = step / 5;
    for (double major : majorTicks(duration, step))
        for (double tick = major + minor; tick < major + step && tick <= extent(duration);
             tick += minor)
            ticks.push_back(tick);
    return ticks;
}

std::vector<RulerLabel> rulerLabels(double duration, double width,
                                    const std::function<double(const QString&)>& textWidth) {
    std::vector<RulerLabel> labels;
    const double step = rulerStep(width, duration);
    double previousRight = -1e9;
    const double end = extent(duration);
    for (int i = 0; i * step <= end; ++i) {
        const double time = i * step;
        RulerLabel label{time, x(time, duration, width) + kLabelOffset, MusicTrimBar::stamp(time)};
        const double textW = textWidth(label.text);
        // The last label would otherwise run past the card's edge.
        label.left = std::max(0.0, std::min(label.left, width - textW));
        if (label.left < previousRight + kLabelGap) continue;
        previousRight = label.left + textW;
        labels.push_back(std::move(label));
    }
    return labels;
}

QRectF place(const QRectF& lane, const std::optional<LanePlacement>& placement) {
    if (!placement) return lane;
    return {lane.left() + placement->x, lane.top(), placement->width, lane.height()};
}

double laneHeight(Lane lane) {
    switch (lane) {
        case Lane::ruler:
            return kRulerHeight;
        case Lane::video:
            return kVideoHeight;
        case Lane::zoom:
            return kZoomHeight;
        case Lane::audio:
            return kAudioHeight;
        case Lane::words:
            return kWordsHeight;
    }
    return 0;
}

bool framed(Lane lane) {
    return lane != Lane::ruler;
}

double lanesHeight(bool words) {
    const double base = kRulerHeight + kVideoHeight + kZoomHeight + kAudioHeight + 3 * kLaneSpacing;
    return words ? base + kWordsHeight + kLaneSpacing : base;
}

double cardHeight(bool words) {
    return lanesHeight(words) + 2 * kCardPadding;
}

double laneWidth(double cardWidth) {
    return std::max(cardWidth - 2 * kCardPadding, 0.0);
}

QRectF laneRect(Lane lane, double cardWidth, bool words) {
    double top = kCardPadding;
    for (Lane each : kLanes) {
        if (each == Lane::words && !words) return {};
        if (each == lane) return {kCardPadding, top, laneWidth(cardWidth), laneHeight(each)};
        top += laneHeight(each) + kLaneSpacing;
    }
    return {};
}

}  // namespace mirvo::app::timeline
