#pragma once
// Stand-ins for the timeline's engine and model: plain fields the test sets, and a log of the
// calls the timeline makes, in order.
#include <QString>
#include <set>
#include <string>
#include <vector>

#include "app/ui/TimelineSources.h"

namespace mirvo::app::testing {

class FakeTimelineEngine final : public TimelineEngine {
  public:
    double timelineDuration() const override { return duration; }
    const RemapCurve* timelineRemap() const override { return remap ? &*remap : nullptr; }
    double playheadTimeline() const override { return playhead; }
    void pause() override { calls.push_back("pause"); }
    void seekTimeline(double t) override { calls.push_back("seek " + std::to_string(t)); }
    const std::vector<LivePreviewEngine::ZoomBar>& zoomBars() const override { return bars; }
    const std::vector<double>& cuts() const override { return cutTimes; }
    const std::vector<float>& waveform() const override { return levels; }
    const std::vector<QImage>& thumbnails() const override { return frames; }

    // Tells the timeline, as the engine's signals would.
    void tell(TimelineChange change) { changed(change); }

    double duration = 0;
    std::optional<RemapCurve> remap;
    double playhead = 0;
    std::vector<LivePreviewEngine::ZoomBar> bars;
    std::vector<double> cutTimes;
    std::vector<float> levels;
    std::vector<QImage> frames;
    std::vector<std::string> calls;
};

class FakeTimelineModel final : public TimelineModel {
  public:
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
    void addZoom(double) override {}
    void moveZoom(double, double) override {}
    void resizeZoom(double, double) override {}
    void toggleZoom(const FocusMoment&) override {}
    void setZoomLevel(double, double) override {}
    void resetZoom(double) override {}
    void deleteZoom(double) override {}
    const std::set<double>& deletedZooms() const override { return deleted; }
    void setDeletedZooms(std::set<double> value) override { deleted = std::move(value); }
    const std::vector<FocusMoment>& focusMoments() const override { return moments; }
    std::optional<QString> musicName() const override { return std::nullopt; }
    std::vector<TranscriptSegment> currentTranscript() const override { return transcript; }
    int transcriptVersion() const override { return 0; }
    std::optional<QString> updateTranscript(std::vector<TranscriptSegment> segments) override {
        transcript = std::move(segments);
        return std::nullopt;
    }
    void setErrorMessage(std::optional<QString>) override {}

    double recordingDuration = 0;
    double start = 0;
    double end = 0;
    std::set<double> deleted;
    std::vector<FocusMoment> moments;
    std::vector<TranscriptSegment> transcript;
    std::vector<std::string> calls;
};

}  // namespace mirvo::app::testing
