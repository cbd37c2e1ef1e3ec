#pragma once
// The scrolling capture: the picked area is captured, the content under it scrolled with the mouse
// wheel, captured again once it has settled, and so on. Each capture's row signature is compared
// with the previous one's to learn how far the content moved, and the rows it revealed are
// appended below; when the content stops moving or a limit is reached, the parts are stitched
// top-down into one picture at the first capture's scale. GUI thread only.
#include <QRectF>
#include <functional>
#include <memory>

#include "app/model/capture/ScreenshotTool.h"
#include "app/model/capture/ScrollingCapture.h"
#include "app/model/recording/RecordingPanels.h"
#include "app/model/system/Clock.h"
#include "platform/Scroller.h"

namespace mirvo::app {

class StitchedScrollingCapture final : public ScrollingCapture {
  public:
    // Seconds between a scroll and the capture after it: long enough for smooth scrolling and a
    // repaint to finish.
    static constexpr double kSettle = 0.45;
    // Scroll steps accepted at most, so a run ends even on content that never does.
    static constexpr int kMaxSteps = 60;
    // A picture this tall or taller takes no further step.
    static constexpr int kMaxRows = 40'000;

    // The panels, the tool and the clock must outlive this.
    StitchedScrollingCapture(RecordingPanels& panels, ScreenshotTool& tool, Clock& clock,
                             std::unique_ptr<platform::Scroller> scroller);
    ~StitchedScrollingCapture() override;
    StitchedScrollingCapture(const StitchedScrollingCapture&) = delete;
    StitchedScrollingCapture& operator=(const StitchedScrollingCapture&) = delete;

    // Any failure gives none, whatever it was.
    void pickAndRun(std::function<void(std::optional<Screenshot>)> done) override;

    // Scrolls and captures `area` (root pixels) now, without hiding or picking. `done` runs once,
    // never within this call and not once this has gone: with the stitched picture (ARGB32
    // premultiplied) at the first capture's scale, or with a capture's own error unchanged, or
    // with "Could not allocate the stitched picture." or "Could not create the stitched picture.".
    // The pointer goes back to where it was once the scrolling has begun, whatever the end.
    void run(const QRectF& area, std::function<void(ScreenshotOutcome)> done);

  private:
    struct Run;
    void firstCaptured(const std::shared_ptr<Run>& run, ScreenshotOutcome outcome);
    void scrollStep(const std::shared_ptr<Run>& run);
    void stepCaptured(const std::shared_ptr<Run>& run, ScreenshotOutcome outcome);
    // Stitches what the run has and ends it.
    void finish(Run& run);
    // Puts the pointer back (once it was read) and calls the run's completion.
    void end(Run& run, ScreenshotOutcome outcome);
    // Captures the run's area and hands the answer to `then`, unless this has gone by then.
    void captureArea(const std::shared_ptr<Run>& run,
                     void (StitchedScrollingCapture::*then)(const std::shared_ptr<Run>&,
                                                            ScreenshotOutcome));

    RecordingPanels& m_panels;
    ScreenshotTool& m_tool;
    Clock& m_clock;
    std::unique_ptr<platform::Scroller> m_scroller;
    // Held only here: a pick, capture or settle wait that answers after this has gone sees it
    // expired.
    std::shared_ptr<char> m_alive = std::make_shared<char>();
};

}  // namespace mirvo::app
