#include "app/ui/inspector/InspectorToolbar.h"

#include <QHBoxLayout>

#include "app/ui/inspector/InspectorTabBar.h"
#include "app/ui/main/TopBar.h"

namespace mirvo::app {

InspectorToolbar::InspectorToolbar(MainWindowState& window, QWidget* parent)
    : QWidget(parent), m_tabBar(new InspectorTabBar(window, this)) {
    setObjectName(QStringLiteral("inspectorToolbar"));
    // As high as the top bar beside it: together they are the window's toolbar row.
    setFixedHeight(TopBar::kHeight);
    m_tabBar->setFixedWidth(kBarWidth);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_tabBar, 0, Qt::AlignCenter);
}

}  // namespace mirvo::app
