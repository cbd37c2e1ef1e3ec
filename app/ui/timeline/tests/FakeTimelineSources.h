#pragma once
// Stand-ins for the timeline's engine and model: plain fields the test sets, and what the
// timeline asked of them, the trim's writes and the scrub's calls also in order.
#include <QString>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/ui/timeline/TimelineSources.h"

namespace mirvo::app::testing {

struct FakeTimelineEngine final : TimelineEngine {
    double duration = 0;
    std::optional<RemapCurve> remap;
    double playhead = 0;
    std::vector<LivePreviewEngine::ZoomBar> bars;
    std::vector<double> cutTimes;
    std::vector<float> levels;
    std::vector<QImage> frames;

    int pauses = 0;
    std::vector<double> seeks;
    std::vector<std::string> calls;  // pauses and seeks in the order they came

    double timelineDuration() const override { return duration; }
    const RemapCurve* timelineRemap() const override { return remap ? &*remap : nullptr; }
    double playheadTimeline() const override { return playhead; }
    void pause() override {
        ++pauses;
        calls.push_back("pause");
    }
    void seekTimeline(double t) override {
        seeks.push_back(t);
        calls.push_back("seek " + std::to_string(t));
    }
    const std::vector<LivePreviewEngine::ZoomBar>& zoomBars() const override { return bars; }
    const std::vector<double>& cuts() const override { return cutTimes; }
    const std::vector<float>& waveform() const override { return levels; }
    const std::vector<QImage>& thumbnails() const override { return frames; }
    void tell(TimelineChange change) { changed(change); }
};

struct FakeTimelineModel final : TimelineModel {
    double recordingDuration = 0;
    double start = 0, end = 0;
    std::set<double> deleted;
    std::vector<FocusMoment> moments;
    std::optional<QString> music;
    std::vector<TranscriptSegment> transcript;
    int version = 0;

    // What the lanes asked for.
    std::vector<double> added;
    std::vector<std::pair<double, double>> moved, resized, levels;
    std::vector<FocusMoment> toggled;
    std::vector<double> reset, removed;
    int restores = 0;
    int transcriptWrites = 0;
    std::vector<std::string> calls;  // the trim's writes in order
    void forgetCalls() {
        added.clear();
        moved.clear();
        resized.clear();
        levels.clear();
        toggled.clear();
        reset.clear();
        removed.clear();
        restores = 0;
        transcriptWrites = 0;
        calls.clear();
    }

    double duration() const override { return recordingDuration; }
    double trimStart() const override { return start; }
    double trimEnd() const override { return end; }
    void setTrimStart(double value) override {
        start = value;
        calls.push_back("trimStart " + std::to_string(value));
        changed(TimelineChange::trim);
    }
    void setTrimEnd(double value) override {
        end = value;
        calls.push_back("trimEnd " + std::to_string(value));
        changed(TimelineChange::trim);
    }
    void addZoom(double atSource) override { added.push_back(atSource); }
    void moveZoom(double id, double toSource) override { moved.emplace_back(id, toSource); }
    void resizeZoom(double id, double hold) override { resized.emplace_back(id, hold); }
    void toggleZoom(const FocusMoment& moment) override { toggled.push_back(moment); }
    void setZoomLevel(double id, double level) override { levels.emplace_back(id, level); }
    void resetZoom(double id) override { reset.push_back(id); }
    void deleteZoom(double id) override { removed.push_back(id); }
    const std::set<double>& deletedZooms() const override { return deleted; }
    void setDeletedZooms(std::set<double> value) override {
        deleted = std::move(value);
        ++restores;
    }
    const std::vector<FocusMoment>& focusMoments() const override { return moments; }
    std::optional<QString> musicName() const override { return music; }
    const std::vector<TranscriptSegment>& currentTranscript() const override { return transcript; }
    int transcriptVersion() const override { return version; }
    void updateTranscript(std::vector<TranscriptSegment> segments) override {
        transcript = std::move(segments);
        ++version;
        ++transcriptWrites;
        changed(TimelineChange::transcript);
    }
};

}  // namespace mirvo::app::testing
