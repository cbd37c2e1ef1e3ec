#pragma once
// The scrolling capture in its least form: it captures the picked area once, as it stands,
// without scrolling. GUI thread only.
#include <memory>

#include "app/model/Clock.h"
#include "app/model/RecordingPanels.h"
#include "app/model/ScreenshotTool.h"
#include "app/model/ScrollingCapture.h"

namespace mirvo::app {

class PickedAreaCapture final : public ScrollingCapture {
  public:
    // The panels, the tool and the clock must outlive this.
    PickedAreaCapture(RecordingPanels& panels, ScreenshotTool& tool, Clock& clock);
    ~PickedAreaCapture() override;
    PickedAreaCapture(const PickedAreaCapture&) = delete;
    PickedAreaCapture& operator=(const PickedAreaCapture&) = delete;

    // A failed capture gives none, whatever the tool said.
    void pickAndRun(std::function<void(std::optional<Screenshot>)> done) override;

  private:
    RecordingPanels& m_panels;
    ScreenshotTool& m_tool;
    Clock& m_clock;
    // Held only here: a pick or capture that answers after this has gone sees it expired.
    std::shared_ptr<char> m_alive = std::make_shared<char>();
};

}  // namespace mirvo::app
