#pragma once
// The edit timeline driven by fakes of its engine and model: the tests set what the lanes draw
// and read what they called.
#include <QString>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "app/ui/TimelineSources.h"

namespace mirvo::app::testing {

struct FakeLaneEngine final : TimelineEngine {
    double duration = 0;
    std::optional<RemapCurve> remap;
    double playhead = 0;
    std::vector<LivePreviewEngine::ZoomBar> bars;
    std::vector<double> cutTimes;
    std::vector<float> levels;
    std::vector<QImage> frames;

    int pauses = 0;
    std::vector<double> seeks;

    double timelineDuration() const override { return duration; }
    const RemapCurve* timelineRemap() const override { return remap ? &*remap : nullptr; }
    double playheadTimeline() const override { return playhead; }
    void pause() override { ++pauses; }
    void seekTimeline(double t) override { seeks.push_back(t); }
    const std::vector<LivePreviewEngine::ZoomBar>& zoomBars() const override { return bars; }
    const std::vector<double>& cuts() const override { return cutTimes; }
    const std::vector<float>& waveform() const override { return levels; }
    const std::vector<QImage>& thumbnails() const override { return frames; }
    void tell(TimelineChange change) { changed(change); }
};

struct FakeLaneModel final : TimelineModel {
    double length = 0;
    double start = 0, end = 0;
    std::set<double> deleted;
    std::vector<FocusMoment> moments;
    std::optional<QString> music;
    std::vector<TranscriptSegment> transcript;
    int version = 0;
    std::optional<QString> writeFailure;  // what the next transcript writes report
    std::optional<QString> error;

    // What the lanes asked for.
    std::vector<double> added;
    std::vector<std::pair<double, double>> moved, resized, levels;
    std::vector<FocusMoment> toggled;
    std::vector<double> reset, removed;
    int restores = 0;
    int transcriptWrites = 0;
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
    }

    double duration() const override { return length; }
    double trimStart() const override { return start; }
    double trimEnd() const override { return end; }
    void setTrimStart(double value) override { start = value; }
    void setTrimEnd(double value) override { end = value; }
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
    std::vector<TranscriptSegment> currentTranscript() const override { return transcript; }
    int transcriptVersion() const override { return version; }
    std::optional<QString> updateTranscript(std::vector<TranscriptSegment> segments) override {
        transcript = std::move(segments);
        ++version;
        ++transcriptWrites;
        changed(TimelineChange::transcript);
        return writeFailure;
    }
    void setErrorMessage(std::optional<QString> message) override { error = std::move(message); }
};

}  // namespace mirvo::app::testing
