#include "app/ui/main/DetailView.h"

#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/model/AppModel.h"
#include "app/ui/main/EmptyStateView.h"
#include "app/ui/main/PermissionsView.h"
#include "app/ui/main/SessionLayout.h"

namespace mirvo::app {

DetailView::DetailView(AppModel& model, LivePreviewEngine* engine, QWidget* parent)
    : QWidget(parent), m_model(model) {
    setObjectName(QStringLiteral("detailView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pages = new QStackedWidget(this);
    layout->addWidget(m_pages);
    m_permissions = new PermissionsView(m_model, m_pages);
    m_empty = new EmptyStateView(m_model, m_pages);
    m_pages->addWidget(m_permissions);
    m_pages->addWidget(m_empty);
    if (engine) {
        m_session = new SessionLayout(m_model, *engine, m_pages);
        m_pages->addWidget(m_session);
    }
    for (auto signal : {&AppModel::permissionsChanged, &AppModel::selectedSessionChanged,
                        &AppModel::libraryChanged})
        connect(&m_model, signal, this, &DetailView::choose);
    choose();
}

QWidget* DetailView::current() const {
    return m_pages->currentWidget();
}

void DetailView::choose() {
    const Permissions& p = m_model.permissions();
    if (!(p.screen && p.input && p.accessibility))
        m_pages->setCurrentWidget(m_permissions);
    else if (m_session && m_model.selectedItem())
        m_pages->setCurrentWidget(m_session);
    else
        m_pages->setCurrentWidget(m_empty);
}

}  // namespace mirvo::app
