#include "app/model/recording/PickableWindow.h"

#include <algorithm>

namespace mirvo::app {

namespace {

constexpr std::uint32_t kAllDesktops = 0xFFFFFFFF;
constexpr int kThumbnailWidth = 320;

// EWMH: the first type is the one the client wants most; no type at all reads as normal.
bool ordinaryType(const std::vector<std::string>& types) {
    return types.empty() || types.front() == "_NET_WM_WINDOW_TYPE_NORMAL" ||
           types.front() == "_NET_WM_WINDOW_TYPE_DIALOG";
}

bool onThisDesktop(const platform::ClientWindow& w, std::optional<std::uint32_t> current) {
    // Without desktops (no manager that keeps them, or a window it has not placed) every window is
    // on the one there is.
    if (!w.desktop || !current) return true;
    return *w.desktop == kAllDesktops || *w.desktop == *current;
}

}  // namespace

std::vector<PickableWindow> pickableWindows(const platform::ClientWindows& windows,
                                            std::uint32_t ownPid) {
    std::vector<PickableWindow> result;
    for (const platform::ClientWindow& w : windows.windows) {
        if (!ordinaryType(w.types) || w.hidden || !onThisDesktop(w, windows.currentDesktop))
            continue;
        if (w.bounds.width <= 200 || w.bounds.height <= 150) continue;
        if (w.pid && *w.pid == ownPid) continue;
        PickableWindow pick;
        pick.id = w.id;
        pick.appName =
            w.wmClass.empty() ? QStringLiteral("App") : QString::fromStdString(w.wmClass);
        pick.title = QString::fromStdString(!w.netWmName.empty() ? w.netWmName : w.wmName);
        result.push_back(std::move(pick));
    }
    return result;
}

QSize thumbnailSize(QSize size) {
    // At least one row, so that a very wide window still has a picture.
    const auto height = std::int64_t(size.height()) * kThumbnailWidth / std::max(size.width(), 1);
    return {kThumbnailWidth, int(std::max<std::int64_t>(height, 1))};
}

QImage thumbnailOf(const QImage& picture) {
    if (picture.isNull()) return {};
    QImage thumbnail = picture.scaled(thumbnailSize(picture.size()), Qt::IgnoreAspectRatio,
                                      Qt::SmoothTransformation);
    // A picture already 320 wide comes back as itself, sharing pixels that a grab may only lend
    // for the length of the call.
    if (thumbnail.constBits() == picture.constBits()) thumbnail = picture.copy();
    return thumbnail;
}

}  // namespace mirvo::app
