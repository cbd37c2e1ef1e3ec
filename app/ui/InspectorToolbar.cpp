#include "app/ui/InspectorToolbar.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QToolButton>

#include "app/model/AppModel.h"
#include "app/ui/Theme.h"
#include "app/ui/TopBar.h"

namespace mirvo::app {

InspectorToolbar::InspectorToolbar(AppModel& model, QWidget* parent)
    : QWidget(parent), m_model(model) {
    setObjectName(QStringLiteral("inspectorToolbar"));
    setFixedHeight(TopBar::kHeight);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QWidget(this);
    bar->setFixedWidth(kBarWidth);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    m_tabs = new QButtonGroup(this);
    m_tabs->setExclusive(true);
    const QFont font = theme::pixelFont(this->font(), 11, QFont::Medium);
    for (std::size_t i = 0; i < kAllSettingsTabs.size(); ++i) {
        const QString name = QString::fromUtf8(rawValue(kAllSettingsTabs[i]));
        auto* tab = new QToolButton(bar);
        tab->setObjectName(QStringLiteral("tab") + name);
        tab->setText(name);
        tab->setAccessibleName(name);
        tab->setCheckable(true);
        tab->setAutoRaise(true);
        tab->setFont(font);
        tab->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        tab->setFixedHeight(26);
        tab->setStyleSheet(QStringLiteral(
            "QToolButton { color: rgba(255,255,255,158); border: none; border-radius: 7px; }"
            "QToolButton:checked { color: white; background: rgba(255,255,255,28); }"
            "QToolButton:hover:!checked { background: rgba(255,255,255,12); }"));
        m_tabs->addButton(tab, int(i));
        row->addWidget(tab);
    }
    outer->addStretch(1);
    outer->addWidget(bar);
    outer->addStretch(1);
    connect(m_tabs, &QButtonGroup::idClicked, this, [this](int id) {
        if (m_model.inspectorTab() != kAllSettingsTabs[std::size_t(id)])
            m_model.setInspectorTab(kAllSettingsTabs[std::size_t(id)]);
    });
    connect(&m_model, &AppModel::inspectorTabChanged, this, &InspectorToolbar::showTab);
    showTab();
}

void InspectorToolbar::showTab() {
    for (std::size_t i = 0; i < kAllSettingsTabs.size(); ++i)
        if (kAllSettingsTabs[i] == m_model.inspectorTab()) m_tabs->button(int(i))->setChecked(true);
}

}  // namespace mirvo::app
