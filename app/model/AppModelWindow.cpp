// The main window's one fit and one growth per launch, the library sheet's and the window pickers'
// flags.
#include "app/model/AppModel.h"

namespace mirvo::app {

void AppModel::fitMainWindowToContent() {
    const std::optional<MainWindowGeometry> geometry =
        m_mainWindow ? m_mainWindow->mainWindowGeometry() : std::nullopt;
    const WindowCorrection fit =
        mirvo::app::fitMainWindowToContent(m_fitted, geometry, m_mainContentHeight);
    if (fit.spent) m_fitted = true;
    if (fit.frame) m_mainWindow->setMainWindowFrame(*fit.frame, false);
}

void AppModel::growMainWindowForLane() {
    const std::optional<MainWindowGeometry> geometry =
        m_mainWindow ? m_mainWindow->mainWindowGeometry() : std::nullopt;
    const WindowCorrection grow =
        mirvo::app::growMainWindowForLane(m_grew, m_fitted, geometry, m_mainContentHeight);
    if (grow.spent) m_grew = true;
    if (grow.frame) m_mainWindow->setMainWindowFrame(*grow.frame, true);
}

void AppModel::setShowLibrary(bool show) {
    m_showLibrary = show;
    emit showLibraryChanged();
}

void AppModel::setPendingWindowPicker(bool pending) {
    m_pendingWindowPicker = pending;
    emit pendingWindowPickerChanged();
}

void AppModel::setPendingShotWindowPicker(bool pending) {
    m_pendingShotWindowPicker = pending;
    emit pendingShotWindowPickerChanged();
}

}  // namespace mirvo::app
