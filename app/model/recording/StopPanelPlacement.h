#pragma once
// Where the countdown and stop panels of a take go, in root pixels. An X11 root grab records every
// window over the recorded display or area, so the stop panel must stay off what is recorded:
// on another display, or beside a recorded area. Only a window take leaves the panel out of its
// picture by itself. Pure functions.
#include <QRect>
#include <optional>
#include <vector>

#include "capture/CaptureSession.h"

namespace mirvo::app::StopPanelPlacement {

inline constexpr QSize kCountdownSize{220, 250};
inline constexpr QSize kStopSize{260, 56};
inline constexpr int kStopBottomMargin = 80;  // between the panel and the display's bottom
inline constexpr int kAreaGap = 16;           // between the panel and a recorded area

// Centred on `screen`.
QRect countdownFrame(const QRect& screen);
// Centred across `screen`, its bottom edge 80 px above the screen's.
QRect stopFrame(const QRect& screen);

// The stop panel of a take of `target` on `targetScreen` among `screens`: the usual place on the
// target's display when that is not recorded (a window, or an area clear of it), else a place
// beside the area on that display, else the usual place on another display. None when every
// place would be recorded and `otherStops` (a tray icon or the record hot key) can end the take;
// without them the panel goes to the usual place all the same, since a take must be stoppable.
std::optional<QRect> stopPanelFrame(const capture::CaptureTarget& target, const QRect& targetScreen,
                                    const std::vector<QRect>& screens, bool otherStops);

}  // namespace mirvo::app::StopPanelPlacement
