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
    m_services.music.makeSearchSheet = std::move(musicSearch);
    connect(&m_model.mainWindowState(), &MainWindowState::inspectorTabChanged, this,
            &InspectorView::showTab);
    showTab();
}

QWidget* InspectorView::currentPane() const {
    return m_panes->currentWidget();
}

void InspectorView::showTab() {
    // A pane is built when its tab is first shown: the window comes up without the five it does
    // not show, and their galleries and previews are not rendered before anyone looks.
    const SettingsTab tab = m_model.mainWindowState().inspectorTab();
    QWidget*& pane = m_built[std::size_t(tab)];
    if (!pane) {
        pane = makeSettingsPane(tab, m_model, m_services, m_panes);
        m_panes->addWidget(pane);
    }
    m_panes->setCurrentWidget(pane);
}

void InspectorView::paintEvent(QPaintEvent*) {
    // The column's faint fill lies under the tab bar too: the window's column paints it once for
    // both, and the panes are clear over it.
    QPainter painter(this);
    painter.fillRect(QRect(0, 0, width(), kSeparator), theme::cardStroke());
}

}  // namespace mirvo::app
