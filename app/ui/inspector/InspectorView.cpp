#include "app/ui/inspector/InspectorView.h"

#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <utility>

#include "app/model/AppModel.h"
#include "app/ui/inspector/SettingsPane.h"
#include "app/ui/kit/Theme.h"

namespace mirvo::app {

namespace {
constexpr int kSeparator = 1;
}

InspectorView::InspectorView(AppModel& model, MusicSearchSheet musicSearch, QWidget* parent)
    : QWidget(parent), m_model(model) {
    setObjectName(QStringLiteral("inspector"));
    setFixedWidth(kWidth);
    auto* layout = new QVBoxLayout(this);
    // The separator is painted in the top margin.
    layout->setContentsMargins(0, kSeparator, 0, 0);
    layout->setSpacing(0);
    m_panes = new QStackedWidget(this);
    layout->addWidget(m_panes);
    SettingsPaneServices services;
    services.music.makeSearchSheet = std::move(musicSearch);
    for (const SettingsTab tab : kAllSettingsTabs)
        m_panes->addWidget(makeSettingsPane(tab, m_model, services, m_panes));
    connect(&m_model.mainWindowState(), &MainWindowState::inspectorTabChanged, this,
            &InspectorView::showTab);
    showTab();
}

QWidget* InspectorView::currentPane() const {
    return m_panes->currentWidget();
}

void InspectorView::showTab() {
    m_panes->setCurrentIndex(int(m_model.mainWindowState().inspectorTab()));
}

void InspectorView::paintEvent(QPaintEvent*) {
    // The column's faint fill lies under the tab bar too: the window's column paints it once for
    // both, and the panes are clear over it.
    QPainter painter(this);
    painter.fillRect(QRect(0, 0, width(), kSeparator), theme::cardStroke());
}

}  // namespace mirvo::app
