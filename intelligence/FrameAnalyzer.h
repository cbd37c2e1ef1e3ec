#pragma once
// Framing hints: for every click without a usable accessibility frame, the smallest plausible
// rectangle around the click point in the recorded frame just before it, cached in the bundle as
// "framing.json". Stateless free functions; the blocking ones may run on any thread, one bundle's
// analysis after another (two at once for one bundle both analyse, and the later write wins).
// An analysis whose stop token stops ends before its next click by throwing Cancelled
// (core/Cancelled.h), and writes nothing.
#include <QImage>
#include <QSizeF>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <vector>

#include "core/AnalysisRecords.h"
#include "core/InputEvent.h"
#include "core/SessionMeta.h"

namespace mirvo::FrameAnalyzer {

// The hints cached in the bundle when "framing.json" decodes (an empty list included); else
// those of analyze() on its "screen.mov", written to the cache also when empty (write failures
// are ignored). Without needy clicks: an empty list and nothing written. Errors of analyze()
// reach the caller and nothing is written. Blocking; any thread.
std::vector<FramingHint> loadOrAnalyze(const std::filesystem::path& bundle, const SessionMeta& meta,
                                       const std::vector<InputEvent>& events,
                                       std::stop_token stop = {});

// "framing.json" in the bundle folder.
std::filesystem::path cacheURL(const std::filesystem::path& bundle);

// The clicks, in event order, that have no accessibility element or one whose frame is not usable
// for this recording.
std::vector<InputEvent> needyClicks(const std::vector<InputEvent>& events, const SessionMeta& meta);

// One hint per click that found a region, in the clicks' order, its rectangle in recorded pixels.
// A click whose frame cannot be read is skipped; a movie that cannot be read at all gives an empty
// list. Blocking; any thread.
std::vector<FramingHint> analyze(const std::filesystem::path& movie, const SessionMeta& meta,
                                 const std::vector<InputEvent>& clicks, std::stop_token stop = {});

// The rectangles found in one frame, in the detector's order, in the image's pixels with a
// top-left origin. Any thread.
std::vector<Rect> detectRegions(const QImage& frame);

// The smallest candidate (the first among equal areas) whose box grown by 2 % of its size on each
// side holds the point, edges included, and whose own area is 1.5 % to 60 % of the frame's, both
// included; none when no candidate qualifies. Point, candidates and size in the same pixels.
std::optional<Rect> bestRegion(Vec2 point, const std::vector<Rect>& candidates, QSizeF frameSize);

}  // namespace mirvo::FrameAnalyzer
