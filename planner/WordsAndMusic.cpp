// Captions from the transcript, chapter titles from the semantic read, and the music bed with its
// ducking, all placed in output time.
#include <algorithm>
#include <cmath>

#include "EditPlanner.h"
#include "core/Text.h"

namespace mirvo::EditPlanner {

namespace {

constexpr std::size_t kCaptionLimit = 80;
constexpr double kMinCaption = 0.3;
constexpr double kChapterLead = 0.4;
constexpr double kMinChapterGap = 3.2;
constexpr double kMusicGain = -11;
constexpr double kMusicGainUnderSpeech = -16;
constexpr double kMinBeatPeriod = 0.2;
constexpr double kMinSection = 2.0;
constexpr double kFadeIn = 0.4;
constexpr double kFadeOutShare = 0.12;
constexpr double kMaxFadeOut = 1.8;
constexpr double kFastSpeed = 1.9;
constexpr double kFastDuck = -6;
constexpr double kSpeechDuck = -9;

}  // namespace

std::vector<std::string> splitCaption(const std::string& text, std::size_t limit) {
    if (graphemeCount(text) <= limit) return {text};
    std::vector<std::string> lines;
    std::string line;
    std::size_t lineCount = 0;
    std::size_t from = 0;
    while (from <= text.size()) {
        std::size_t to = text.find(' ', from);
        if (to == std::string::npos) to = text.size();
        const std::string word = text.substr(from, to - from);
        from = to + 1;
        if (word.empty()) continue;
        const std::size_t wordCount = graphemeCount(word);
        if (line.empty()) {
            line = word;
            lineCount = wordCount;
        } else if (lineCount + 1 + wordCount <= limit) {
            line += ' ';
            line += word;
            lineCount += 1 + wordCount;
        } else {
            lines.push_back(std::move(line));
            line = word;
            lineCount = wordCount;
        }
    }
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}

std::vector<CaptionChip> buildCaptions(const std::vector<TranscriptSegment>& transcript,
                                       const RemapCurve& remap) {
    std::vector<CaptionChip> chips;
    for (const TranscriptSegment& segment : transcript) {
        const std::string text = trimWhitespace(segment.text);
        if (text.empty() || !remap.contains((segment.start + segment.end) / 2)) continue;
        const std::vector<std::string> pieces = splitCaption(text, kCaptionLimit);
        const double t0 = remap.outputTime(segment.start);
        const double t1 = std::max(remap.outputTime(segment.end), t0 + kMinCaption);
        std::vector<std::size_t> counts;
        std::size_t total = 0;
        for (const std::string& p : pieces) total += counts.emplace_back(graphemeCount(p));
        const double n = static_cast<double>(std::max<std::size_t>(total, 1));
        // Pieces share the segment's time in proportion to their length.
        double at = t0;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            const double length = (t1 - t0) * static_cast<double>(counts[i]) / n;
            chips.push_back({at, at + length, pieces[i]});
            at += length;
        }
    }
    std::stable_sort(chips.begin(), chips.end(),
                     [](const CaptionChip& a, const CaptionChip& b) { return a.tOut < b.tOut; });
    return chips;
}

std::vector<ChapterMarker> buildChapters(const SemanticNotes& semantics, const RemapCurve& remap) {
    std::vector<ChapterMarker> markers;
    for (const SemanticNotes::Chapter& chapter : semantics.chapters) {
        if (!remap.contains(chapter.sourceTime)) continue;
        const double t = std::max(remap.outputTime(chapter.sourceTime) - kChapterLead, 0.0);
        if (markers.empty() || t - markers.back().tOut >= kMinChapterGap)
            markers.push_back({t, chapter.title});
    }
    return markers;
}

MusicPlan buildMusicPlan(const MusicInfo& music, const std::vector<SpeedSegment>& segments,
                         const std::vector<Range>& speech, const RemapCurve& remap) {
    const BeatGrid& grid = music.grid;
    MusicPlan plan;
    plan.file = music.file;
    plan.gainDb = speech.empty() ? kMusicGain : kMusicGainUnderSpeech;
    // Start on the beat nearest the chosen start (possibly half a beat before it).
    plan.sourceOffset = grid.phase;
    if (grid.phase < music.start && grid.period > kMinBeatPeriod)
        plan.sourceOffset = std::max(grid.nearestBeat(music.start), grid.phase);
    plan.fadeIn = kFadeIn;
    plan.fadeOut = std::min(kFadeOutShare * remap.outputDuration(), kMaxFadeOut);
    if (music.end > music.start + kMinSection) plan.playDuration = music.end - plan.sourceOffset;

    // Duck under fast-forwarded stretches and under speech; the deepest active duck holds.
    struct DuckEvent {
        double t;
        double level;
        bool on;
    };
    std::vector<DuckEvent> events;
    for (const SpeedSegment& s : segments) {
        if (s.speed > kFastSpeed) {
            events.push_back({remap.outputTime(s.sourceStart), kFastDuck, true});
            events.push_back({remap.outputTime(s.sourceEnd), kFastDuck, false});
        }
    }
    for (const Range& r : speech) {
        if (remap.contains((r.start + r.end) / 2)) {
            events.push_back({remap.outputTime(std::max(r.start, 0.0)), kSpeechDuck, true});
            events.push_back({remap.outputTime(r.end), kSpeechDuck, false});
        }
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const DuckEvent& a, const DuckEvent& b) { return a.t < b.t; });
    std::vector<double> active;
    for (const DuckEvent& e : events) {
        if (e.on) {
            active.push_back(e.level);
        } else if (auto it = std::find(active.begin(), active.end(), e.level); it != active.end()) {
            active.erase(it);
        }
        const double gain = active.empty() ? 0.0 : *std::min_element(active.begin(), active.end());
        plan.duckPoints.push_back({e.t, gain});
    }
    return plan;
}

}  // namespace mirvo::EditPlanner
