#include "ShareMenu.h"

#include <QAction>

#include "app/model/render/ExportJobs.h"
#include "app/ui/kit/Theme.h"

namespace mirvo::app {

ShareMenu::ShareMenu(ExportJobs& jobs, QWidget* parent) : QMenu(parent) {
    setAccessibleName(QStringLiteral("Share"));
    if (parent) theme::darkMenu(*this, *parent);
    const auto add = [this, &jobs](const QString& text, const QString& name,
                                   void (ExportJobs::*action)()) {
        addAction(text, &jobs, action)->setObjectName(name);
    };
    add(QStringLiteral("Copy"), QStringLiteral("shareCopy"), &ExportJobs::copyRenderToClipboard);
    add(QStringLiteral("Show in Folder"), QStringLiteral("shareShowInFolder"),
        &ExportJobs::revealRender);
    add(QStringLiteral("Open With Default Application"),
        QStringLiteral("shareOpenWithDefaultApplication"),
        &ExportJobs::shareOpenWithDefaultApplication);
    if (jobs.canEmail())
        add(QStringLiteral("Email…"), QStringLiteral("shareEmail"), &ExportJobs::shareEmail);
}

QPoint ShareMenu::anchorPosition(const QRect& content, const QSize& size) {
    return {content.left() + (content.width() - size.width()) / 2, content.top() + kAnchorDrop};
}

ShareMenu* ShareMenu::popUp(ExportJobs& jobs, QWidget& content) {
    auto* menu = new ShareMenu(jobs, &content);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QRect area(content.mapToGlobal(QPoint(0, 0)), content.size());
    // Opened without a nested event loop: the window and the model carry on while it shows.
    menu->popup(anchorPosition(area, menu->sizeHint()));
    return menu;
}

}  // namespace mirvo::app
