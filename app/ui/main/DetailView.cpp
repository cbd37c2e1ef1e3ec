#include "app/ui/main/DetailView.h"

#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/model/AppModel.h"
#include "app/ui/main/AccessibilityNotice.h"
#include "app/ui/main/EmptyStateView.h"
#include "app/ui/main/PermissionsView.h"
#include "app/ui/main/SessionLayout.h"

namespace mirvo::app {

DetailView::DetailView(AppModel& model, LivePreviewEngine* engine, QWidget* parent)
    : QWidget(parent), m_model(model), m_engine(engine) {
    setObjectName(QStringLiteral("detailView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_accessibilityNotice = new AccessibilityNotice(this);
    layout->addWidget(m_accessibilityNotice);
    m_pages = new QStackedWidget(this);
    layout->addWidget(m_pages, 1);
    m_empty = new EmptyStateView(m_model.status(), m_model.settingsStore(),
                                 m_model.mainWindowState(), m_pages);
    m_pages->addWidget(m_empty);
    connect(&m_model.permissionMonitor(), &PermissionMonitor::permissionsChanged, this,
            &DetailView::choose);
    for (auto signal : {&RecordingLibrary::selectionChanged, &RecordingLibrary::itemsChanged})
        connect(&m_model.recordings(), signal, this, &DetailView::choose);
    choose();
}

QWidget* DetailView::current() const {
    return m_pages->currentWidget();
}

// The pages are built when first shown, not with the window. A start with no recording selected
// (an empty library, a first run) does without the preview and the timeline, which took a tenth of
// the time to the first window; one that may record does without the permission screen, whose
// wrapped text a hidden page still made the window lay out.
PermissionsView* DetailView::permissions() {
    if (!m_permissions) {
        m_permissions = new PermissionsView(m_model.permissionMonitor(), m_pages);
        m_pages->addWidget(m_permissions);
    }
    return m_permissions;
}

SessionLayout* DetailView::session() {
    if (!m_session) {
        m_session = new SessionLayout(m_model, *m_engine, m_pages);
        m_pages->addWidget(m_session);
    }
    return m_session;
}

void DetailView::choose() {
    const Permissions& p = m_model.permissionMonitor().permissions();
    // Accessibility only sharpens the zooms: its lack is a notice over the recording, not a gate.
    m_accessibilityNotice->setVisible(canRecord(p) && !p.accessibility);
    if (!canRecord(p))
        m_pages->setCurrentWidget(permissions());
    else if (m_engine && m_model.recordings().selectedItem())
        m_pages->setCurrentWidget(session());
    else
        m_pages->setCurrentWidget(m_empty);
}

}  // namespace mirvo::app
