#pragma once
// Which screen the pointer is on, the id the capture layer gives that screen's display, and the
// name a person knows a screen by. GUI thread (reads the pointer and the toolkit's screens).
#include <QPoint>
#include <QRect>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/DisplayServer.h"

class QScreen;

namespace mirvo::app::ScreenLocator {

// The screen whose geometry holds the pointer, else the primary screen, else the first; null only
// when there is no screen.
QScreen* underCursor();

// The display id (RandR output id) a screen target of `screen` records: the display of the
// server's that holds the screen's centre, else the main display's; 0 when the server has none.
std::uint32_t displayID(const QScreen& screen, platform::DisplayServer& server);

// "Manufacturer Model" as the screen reports them, else the output's name ("HDMI-1").
QString displayName(const QScreen& screen);

// The choices above on plain values, for tests:
// the index of the first of `screens` holding `point`, else `primary`, else 0; absent when empty.
std::optional<std::size_t> chooseScreen(const std::vector<QRect>& screens, QPoint point,
                                        std::optional<std::size_t> primary);
// manufacturer and model joined by a space (either alone when the other is empty), else `output`.
QString displayName(const QString& manufacturer, const QString& model, const QString& output);

}  // namespace mirvo::app::ScreenLocator
