#include "app/ui/InspectorView.h"

#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/model/AppModel.h"
#include "app/ui/MusicSection.h"
#include "app/ui/Theme.h"

namespace mirvo::app {

InspectorView::InspectorView(AppModel& model, MusicSearchSheet musicSearch, QWidget* parent)
    : QWidget(parent), m_model(model) {
    setObjectName(QStringLiteral("inspector"));
    setFixedWidth(kWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_panes = new QStackedWidget(this);
    layout->addWidget(m_panes);
    for (const SettingsTab tab : kAllSettingsTabs) {
        auto* pane = new QWidget(m_panes);
        pane->setObjectName(QString::fromUtf8(rawValue(tab)) + QStringLiteral("Pane"));
        if (tab == SettingsTab::sound) {
            auto* column = new QVBoxLayout(pane);
            column->setContentsMargins(14, 12, 14, 14);
            column->setSpacing(8);
            m_music = new QWidget(pane);
            auto* block = new QVBoxLayout(m_music);
            block->setContentsMargins(0, 0, 0, 0);
            block->setSpacing(8);
            QLabel* title =
                theme::plainLabel(QStringLiteral("Music"),
                                  theme::pixelFont(font(), 13, QFont::Bold), Qt::white, m_music);
            title->setObjectName(QStringLiteral("musicTitle"));
            auto* music = new MusicSection(
                m_model, MusicSection::Services{.makeSearchSheet = std::move(musicSearch)},
                m_music);
            music->setObjectName(QStringLiteral("musicSection"));
            block->addWidget(title);
            block->addWidget(music);
            column->addWidget(m_music);
            column->addStretch(1);
        }
        m_panes->addWidget(pane);
    }
    connect(&m_model, &AppModel::inspectorTabChanged, this, &InspectorView::showTab);
    connect(&m_model, &AppModel::selectedSessionChanged, this, &InspectorView::showMusic);
    showTab();
    showMusic();
}

QWidget* InspectorView::currentPane() const {
    return m_panes->currentWidget();
}

void InspectorView::showTab() {
    for (std::size_t i = 0; i < kAllSettingsTabs.size(); ++i)
        if (kAllSettingsTabs[i] == m_model.inspectorTab()) m_panes->setCurrentIndex(int(i));
}

void InspectorView::showMusic() {
    // The music belongs to a recording: nothing to show without one.
    m_music->setVisible(m_model.selectedSession().has_value());
}

}  // namespace mirvo::app
