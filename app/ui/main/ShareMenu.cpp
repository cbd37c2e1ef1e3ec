#include "ShareMenu.h"

#include <QAction>

#include "app/model/AppModel.h"
#include "app/ui/kit/Theme.h"

namespace mirvo::app {

ShareMenu::ShareMenu(AppModel& model, QWidget* parent) : QMenu(parent) {
    setAccessibleName(QStringLiteral("Share"));
    if (parent) theme::darkMenu(*this, *parent);
    const auto add = [this, &model](const QString& text, const QString& name,
                                    void (AppModel::*action)()) {
        addAction(text, &model, action)->setObjectName(name);
    };
    add(QStringLiteral("Copy"), QStringLiteral("shareCopy"), &AppModel::copyRenderToClipboard);
    add(QStringLiteral("Show in Folder"), QStringLiteral("shareShowInFolder"),
        &AppModel::revealRender);
    add(QStringLiteral("Open With Default Application"),
        QStringLiteral("shareOpenWithDefaultApplication"),
        &AppModel::shareOpenWithDefaultApplication);
    if (model.canEmail())
        add(QStringLiteral("Email…"), QStringLiteral("shareEmail"), &AppModel::shareEmail);
}

QPoint ShareMenu::anchorPosition(const QRect& content, const QSize& size) {
    return {content.left() + (content.width() - size.width()) / 2, content.top() + kAnchorDrop};
}

ShareMenu* ShareMenu::popUp(AppModel& model, QWidget& content) {
    auto* menu = new ShareMenu(model, &content);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QRect area(content.mapToGlobal(QPoint(0, 0)), content.size());
    // Opened without a nested event loop: the window and the model carry on while it shows.
    menu->popup(anchorPosition(area, menu->sizeHint()));
    return menu;
}

}  // namespace mirvo::app
