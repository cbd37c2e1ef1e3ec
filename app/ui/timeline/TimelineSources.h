#pragma once
// What the edit timeline reads and calls, as two narrow interfaces, so that the timeline can be
// driven by fakes in tests: the preview engine's side (time axis, playhead, what the lanes draw)
// and the application model's side (trim, zoom and caption edits). Each tells its one listener
// what changed; the timeline redraws only what depends on it. The adapters over the real
// LivePreviewEngine and AppModel turn their signals into these changes.
// GUI thread only; the engine and the model outlive their adapters.
#include <QFlags>
#include <QImage>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "app/preview/LivePreviewEngine.h"
#include "core/EditPlanTracks.h"
#include "core/RemapCurve.h"
#include "core/SideMediaPlans.h"

namespace mirvo::app {

class AppModel;

enum class TimelineChange : unsigned {
    axis = 1 << 0,        // timelineDuration or timelineRemap: every position moves
    playhead = 1 << 1,    // playheadTimeline
    zoomBars = 1 << 2,    // the engine's zoom bars
    cuts = 1 << 3,        // the engine's cut marks
    waveform = 1 << 4,    // the engine's levels
    thumbnails = 1 << 5,  // the engine's filmstrip
    trim = 1 << 6,        // trimStart, trimEnd or the recording's duration
    zoomEdits = 1 << 7,   // deletedZooms or focusMoments
    music = 1 << 8,       // musicName
    transcript = 1 << 9,  // transcriptVersion
};
Q_DECLARE_FLAGS(TimelineChanges, TimelineChange)
Q_DECLARE_OPERATORS_FOR_FLAGS(TimelineChanges)

// One listener, told of each change after it happened.
class TimelineSource {
  public:
    using Listener = std::function<void(TimelineChange)>;
    virtual ~TimelineSource() = default;
    void setListener(Listener listener) { m_listener = std::move(listener); }

  protected:
    void changed(TimelineChange change) {
        if (m_listener) m_listener(change);
    }

  private:
    Listener m_listener;
};

class TimelineEngine : public TimelineSource {
  public:
    // Length of the timeline's time axis in seconds; 0 before the first plan.
    virtual double timelineDuration() const = 0;
    // Source time to timeline time; null before the first plan.
    virtual const RemapCurve* timelineRemap() const = 0;
    virtual double playheadTimeline() const = 0;
    virtual void pause() = 0;
    // Moves the playhead to a timeline time; nothing before the first plan.
    virtual void seekTimeline(double t) = 0;
    virtual const std::vector<LivePreviewEngine::ZoomBar>& zoomBars() const = 0;
    virtual const std::vector<double>& cuts() const = 0;        // timeline seconds
    virtual const std::vector<float>& waveform() const = 0;     // peak levels, 0 or more
    virtual const std::vector<QImage>& thumbnails() const = 0;  // equal slices of the axis
};

class TimelineModel : public TimelineSource {
  public:
    // The selected recording's length in source seconds; 0 without one.
    virtual double duration() const = 0;
    // Source seconds; each write marks the export stale and registers "Trim" (writes close
    // together join one undo step).
    virtual double trimStart() const = 0;
    virtual double trimEnd() const = 0;
    virtual void setTrimStart(double value) = 0;
    virtual void setTrimEnd(double value) = 0;

    // Zoom edits; `id` is the bar's sourceTime.
    virtual void addZoom(double atSource) = 0;
    virtual void moveZoom(double id, double toSource) = 0;
    virtual void resizeZoom(double id, double hold) = 0;
    virtual void toggleZoom(const FocusMoment& moment) = 0;
    virtual void setZoomLevel(double id, double level) = 0;
    virtual void resetZoom(double id) = 0;
    virtual void deleteZoom(double id) = 0;
    virtual const std::set<double>& deletedZooms() const = 0;
    virtual void setDeletedZooms(std::set<double> value) = 0;
    virtual const std::vector<FocusMoment>& focusMoments() const = 0;

    virtual std::optional<QString> musicName() const = 0;

    // The selected recording's transcript; the reference holds until the next transcript change.
    // Read on every pointer move: handed out by reference, never copied per call.
    virtual const std::vector<TranscriptSegment>& currentTranscript() const = 0;
    virtual int transcriptVersion() const = 0;
    // Stores the edited transcript. The edit stays even when "transcript.json" cannot be written;
    // the model says such a failure itself.
    virtual void updateTranscript(std::vector<TranscriptSegment> segments) = 0;
};

// The timeline's view of the real preview engine.
class LiveTimelineEngine final : public TimelineEngine {
  public:
    explicit LiveTimelineEngine(LivePreviewEngine& engine);

    double timelineDuration() const override { return m_engine.timelineDuration(); }
    const RemapCurve* timelineRemap() const override;
    double playheadTimeline() const override { return m_engine.playheadTimeline(); }
    void pause() override { m_engine.pause(); }
    void seekTimeline(double t) override { m_engine.seekTimeline(t); }
    const std::vector<LivePreviewEngine::ZoomBar>& zoomBars() const override {
        return m_engine.zoomBars();
    }
    const std::vector<double>& cuts() const override { return m_engine.cuts(); }
    const std::vector<float>& waveform() const override { return m_engine.waveform(); }
    const std::vector<QImage>& thumbnails() const override { return m_engine.thumbnails(); }

  private:
    LivePreviewEngine& m_engine;
    QObject m_connections;  // the signal connections end with the adapter
};

// The timeline's view of the real application model.
class LiveTimelineModel final : public TimelineModel {
  public:
    explicit LiveTimelineModel(AppModel& model);

    double duration() const override;
    double trimStart() const override;
    double trimEnd() const override;
    void setTrimStart(double value) override;
    void setTrimEnd(double value) override;
    void addZoom(double atSource) override;
    void moveZoom(double id, double toSource) override;
    void resizeZoom(double id, double hold) override;
    void toggleZoom(const FocusMoment& moment) override;
    void setZoomLevel(double id, double level) override;
    void resetZoom(double id) override;
    void deleteZoom(double id) override;
    const std::set<double>& deletedZooms() const override;
    void setDeletedZooms(std::set<double> value) override;
    const std::vector<FocusMoment>& focusMoments() const override;
    std::optional<QString> musicName() const override;
    const std::vector<TranscriptSegment>& currentTranscript() const override;
    int transcriptVersion() const override;
    void updateTranscript(std::vector<TranscriptSegment> segments) override;

  private:
    AppModel& m_model;
    QObject m_connections;
};

}  // namespace mirvo::app
