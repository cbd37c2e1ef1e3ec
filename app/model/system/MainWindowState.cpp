#include "app/model/system/MainWindowState.h"

#include "app/model/system/MainWindowGeometry.h"

namespace mirvo::app {

void MainWindowState::fitMainWindowToContent() {
    const std::optional<MainWindowGeometry> geometry =
        m_mainWindow ? m_mainWindow->mainWindowGeometry() : std::nullopt;
    const WindowCorrection fit =
        mirvo::app::fitMainWindowToContent(m_fitted, geometry, m_mainContentHeight);
    if (fit.spent) m_fitted = true;
    if (fit.frame) m_mainWindow->setMainWindowFrame(*fit.frame, false);
}

void MainWindowState::growMainWindowForLane() {
    const std::optional<MainWindowGeometry> geometry =
        m_mainWindow ? m_mainWindow->mainWindowGeometry() : std::nullopt;
    const WindowCorrection grow =
        mirvo::app::growMainWindowForLane(m_grew, m_fitted, geometry, m_mainContentHeight);
    if (grow.spent) m_grew = true;
    if (grow.frame) m_mainWindow->setMainWindowFrame(*grow.frame, true);
}

void MainWindowState::setShowLibrary(bool show) {
    m_showLibrary = show;
    emit showLibraryChanged();
}

void MainWindowState::setPendingWindowPicker(bool pending) {
    m_pendingWindowPicker = pending;
    emit pendingWindowPickerChanged();
}

void MainWindowState::setPendingShotWindowPicker(bool pending) {
    m_pendingShotWindowPicker = pending;
    emit pendingShotWindowPickerChanged();
}

}  // namespace mirvo::app
