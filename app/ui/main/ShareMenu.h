#pragma once
// The share button's menu for the selected recording's export: "Copy", "Show in Folder", "Open
// With Default Application" and, when a mail client is there, "Email…"; each runs the export
// part's action. It opens centred under the top of the window's content. GUI thread only.
#include <QMenu>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace mirvo::app {

class ExportJobs;

class ShareMenu final : public QMenu {
    Q_OBJECT

  public:
    // How far below the top of the window's content the menu's top edge lies.
    static constexpr int kAnchorDrop = 40;

    explicit ShareMenu(ExportJobs& jobs, QWidget* parent = nullptr);

    // The top-left corner of a menu of `size` opened for content at `content` (both in the same
    // coordinates): centred on the content's middle, its top kAnchorDrop below the content's top.
    static QPoint anchorPosition(const QRect& content, const QSize& size);
    // Opens a menu over `content`, the window's content area; it deletes itself once closed.
    static ShareMenu* popUp(ExportJobs& jobs, QWidget& content);
};

}  // namespace mirvo::app
