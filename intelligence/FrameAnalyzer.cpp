#include "FrameAnalyzer.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "core/Cancelled.h"
#include "core/FileIO.h"
#include "platform/RectangleDetector.h"
#include "platform/media/FrameGrabber.h"
#include "platform/media/MediaError.h"

namespace mirvo::FrameAnalyzer {

namespace {

// The frame looked at is this long before the click, when the pointer is over the element and
// the click's own highlight has not yet changed it.
constexpr double kLookBack = 0.05;
// Times are asked for in whole units of 1/600 s, as media time stamps of that scale carry them.
constexpr double kTimeScale = 600;

// One hint per click that needed one: a cache past this is no cache of ours.
constexpr std::size_t kCacheLimit = std::size_t{64} << 20;

constexpr double kGrowth = 0.02;
constexpr double kMinimumShare = 0.015;
constexpr double kMaximumShare = 0.6;

double requestTime(double clickTime) {
    return std::round(std::max(0.0, clickTime - kLookBack) * kTimeScale) / kTimeScale;
}

}  // namespace

std::filesystem::path cacheURL(const std::filesystem::path& bundle) {
    return bundle / "framing.json";
}

std::vector<FramingHint> loadOrAnalyze(const std::filesystem::path& bundle, const SessionMeta& meta,
                                       const std::vector<InputEvent>& events,
                                       std::stop_token stop) {
    const std::filesystem::path cache = cacheURL(bundle);
    try {
        return json::decode<std::vector<FramingHint>>(readBundleFile(cache, kCacheLimit));
    } catch (const std::exception&) {
        // No cache, or one that does not hold hints: analyse.
    }
    const std::vector<InputEvent> clicks = needyClicks(events, meta);
    if (clicks.empty()) return {};
    std::vector<FramingHint> hints = analyze(bundle / "screen.mov", meta, clicks, std::move(stop));
    try {
        replaceBundleFile(cache, json::encode(hints));
    } catch (const std::exception&) {
        // The hints still serve this call; the next one analyses again.
    }
    return hints;
}

std::vector<InputEvent> needyClicks(const std::vector<InputEvent>& events,
                                    const SessionMeta& meta) {
    std::vector<InputEvent> clicks;
    for (const InputEvent& e : events)
        if (e.kind == EventKind::click && (!e.ax || !e.ax->usableFrame(meta))) clicks.push_back(e);
    return clicks;
}

std::vector<FramingHint> analyze(const std::filesystem::path& movie, const SessionMeta& meta,
                                 const std::vector<InputEvent>& clicks, std::stop_token stop) {
    throwIfStopped(stop);
    if (clicks.empty()) return {};
    std::optional<platform::FrameGrabber> grabber;
    try {
        grabber.emplace(movie);
    } catch (const platform::MediaError&) {
        // No frame can be read: every click is skipped.
        return {};
    }
    std::vector<FramingHint> hints;
    for (const InputEvent& click : clicks) {
        throwIfStopped(stop);
        const std::optional<QImage> frame = grabber->frameAt(requestTime(click.t));
        if (!frame) continue;
        const double sx = frame->width() / static_cast<double>(meta.pixelWidth);
        const double sy = frame->height() / static_cast<double>(meta.pixelHeight);
        const std::optional<Rect> region = bestRegion({click.pos.x * sx, click.pos.y * sy},
                                                      detectRegions(*frame), QSizeF(frame->size()));
        if (!region) continue;
        hints.push_back(
            {click.t, {region->x / sx, region->y / sy, region->w / sx, region->h / sy}});
    }
    return hints;
}

std::vector<Rect> detectRegions(const QImage& frame) {
    std::vector<Rect> regions;
    for (const platform::RectangleObservation& o : platform::detectRectangles(frame))
        regions.push_back({o.box.x(), o.box.y(), o.box.width(), o.box.height()});
    return regions;
}

std::optional<Rect> bestRegion(Vec2 point, const std::vector<Rect>& candidates, QSizeF frameSize) {
    const double frameArea = frameSize.width() * frameSize.height();
    std::optional<Rect> best;
    for (const Rect& c : candidates) {
        const double dx = kGrowth * c.w;
        const double dy = kGrowth * c.h;
        const bool holds = c.x - dx <= point.x && point.x <= c.x + c.w + dx &&
                           c.y - dy <= point.y && point.y <= c.y + c.h + dy;
        const double area = c.w * c.h;
        const bool plausible =
            kMinimumShare * frameArea <= area && area <= kMaximumShare * frameArea;
        if (holds && plausible && (!best || area < best->w * best->h)) best = c;
    }
    return best;
}

}  // namespace mirvo::FrameAnalyzer
