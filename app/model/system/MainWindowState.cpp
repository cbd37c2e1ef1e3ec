#include "app/model/system/MainWindowState.h"

#include "app/model/settings/UserDefaults.h"
#include "app/model/system/MainWindowGeometry.h"

namespace mirvo::app {
namespace {

const QString kShowInspector = QStringLiteral("showInspector");
const QString kInspectorTab = QStringLiteral("inspectorTab");
const QString kWelcomeShown = QStringLiteral("welcomeShown");

}  // namespace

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

void MainWindowState::restore(UserDefaults& defaults) {
    m_defaults = &defaults;
    m_showInspector = defaults.boolValue(kShowInspector).value_or(true);
    const auto tab = defaults.stringValue(kInspectorTab);
    m_inspectorTab = (tab ? settingsTabFromRawValue(tab->toStdString()) : std::nullopt)
                         .value_or(SettingsTab::edit);
    m_showWelcome = !defaults.boolValue(kWelcomeShown).value_or(false);
}

void MainWindowState::setShowInspector(bool show) {
    m_showInspector = show;
    emit showInspectorChanged();
    if (m_defaults) m_defaults->setBool(kShowInspector, show);
}

void MainWindowState::setInspectorTab(SettingsTab tab) {
    m_inspectorTab = tab;
    emit inspectorTabChanged();
    if (m_defaults) m_defaults->setString(kInspectorTab, QString::fromUtf8(rawValue(tab)));
}

void MainWindowState::setShowWelcome(bool show) {
    m_showWelcome = show;
    emit showWelcomeChanged();
}

void MainWindowState::finishWelcome() {
    if (m_defaults) m_defaults->setBool(kWelcomeShown, true);
    setShowWelcome(false);
}

}  // namespace mirvo::app
