#pragma once
// Another application's window as the window picker offers it, and the rules that decide which
// windows are offered. Pure functions; any thread.
#include <QImage>
#include <QString>
#include <cstdint>
#include <vector>

#include "platform/x11/X11ClientWindows.h"

namespace mirvo::app {

struct PickableWindow {
    std::uint32_t id = 0;  // the X window id
    QString appName;       // WM_CLASS's class, else "App"
    QString title;         // empty when the window has none
    QImage thumbnail;      // null until it has been grabbed
    bool operator==(const PickableWindow&) const = default;
};

// The windows worth offering, in the order given: of type normal, dialog or none; not minimised;
// on the current desktop or on all of them; strictly larger than 200 by 150; not of process
// `ownPid` (a window without a pid is another application's).
std::vector<PickableWindow> pickableWindows(const platform::ClientWindows& windows,
                                            std::uint32_t ownPid);

// The thumbnail's size for a picture of `size`: 320 wide, the height in proportion (truncated).
QSize thumbnailSize(QSize size);
// `picture` scaled smoothly to thumbnailSize, in pixels of its own (also when `picture` only
// borrows its pixels); null for a null picture.
QImage thumbnailOf(const QImage& picture);

}  // namespace mirvo::app
