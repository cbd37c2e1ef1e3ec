#pragma once
// The start every area command shares (recording an area, an area screenshot, a scrolling
// capture): hide the application, give the window manager a moment to take its windows off the
// screen, then let the user drag the area. GUI thread only.
#include <QRectF>
#include <functional>
#include <optional>

#include "app/model/recording/RecordingPanels.h"
#include "app/model/system/Clock.h"
#include "capture/CaptureSession.h"

namespace mirvo::app {

// Seconds between hiding the application and opening the picker, so that the dimmed screen the
// picker shows holds none of the application's windows.
inline constexpr double kAreaPickerDelay = 0.25;

// Hides the application, and once kAreaPickerDelay has passed on `clock` asks `stillWanted`: when
// it says yes the picker opens and `done` later gets its answer (the area in root pixels, or none);
// when no, nothing more happens, so an owner that went away meanwhile is not called back and the
// `panels` it owned are not touched. Answers the delay's timer, which the caller may cancel.
Clock::TimerId hideAndPickArea(RecordingPanels& panels, Clock& clock,
                               std::function<bool()> stillWanted,
                               std::function<void(std::optional<QRectF>)> done);

// A picked area in root pixels. The picker measures from the primary screen's top left, capture
// and synthetic input from the root window's: `primaryOrigin` is where the primary screen starts
// in the root (the primary need not sit at 0,0).
QRectF rootArea(const QRectF& area, QPointF primaryOrigin);
// As above, with the primary screen the toolkit knows now.
QRectF rootArea(const QRectF& area);
// The capture target of a picked area: rootArea's rectangle.
capture::CaptureTarget areaTarget(const QRectF& area, QPointF primaryOrigin);
capture::CaptureTarget areaTarget(const QRectF& area);

}  // namespace mirvo::app
