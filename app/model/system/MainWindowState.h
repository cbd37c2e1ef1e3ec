#pragma once
// The main window's part of the model: its one fit and one growth per launch (see
// MainWindowGeometry), the flags that make it show the library sheet or a window picker, and
// what the user last chose to see: the inspector and its tab (kept in the user defaults), and
// the welcome tour until it was taken. GUI thread only.
#include <QObject>

#include "app/model/settings/SettingsTab.h"
#include "app/model/system/MainWindowHost.h"

namespace mirvo::app {

class UserDefaults;

class MainWindowState final : public QObject {
    Q_OBJECT

  public:
    using QObject::QObject;

    // The window the fit and the growth resize (not owned; the window takes itself back before
    // it goes); none leaves every size as it is.
    void setMainWindow(MainWindowHost* window) { m_mainWindow = window; }
    MainWindowHost* mainWindow() const { return m_mainWindow; }
    // The session layout's content height, as last reported; a plain field, no signal.
    double mainContentHeight() const { return m_mainContentHeight; }
    void setMainContentHeight(double height) { m_mainContentHeight = height; }
    // Shrinks the window to mainContentHeight once per launch.
    void fitMainWindowToContent();
    // After the fit, grows the window once by at most 48 when a new lane needs it.
    void growMainWindowForLane();
    // While set, the main window shows the library sheet.
    bool showLibrary() const { return m_showLibrary; }
    void setShowLibrary(bool show);
    // While set, the main window shows the window picker that records, or screenshots, a window.
    bool pendingWindowPicker() const { return m_pendingWindowPicker; }
    void setPendingWindowPicker(bool pending);
    bool pendingShotWindowPicker() const { return m_pendingShotWindowPicker; }
    void setPendingShotWindowPicker(bool pending);

    // Reads the inspector's visibility and tab and whether the tour was taken from `defaults`,
    // where every later change is kept; `defaults` must outlive the state.
    void restore(UserDefaults& defaults);
    bool showInspector() const { return m_showInspector; }
    void setShowInspector(bool show);
    SettingsTab inspectorTab() const { return m_inspectorTab; }
    void setInspectorTab(SettingsTab tab);
    bool showWelcome() const { return m_showWelcome; }
    void setShowWelcome(bool show);
    // The tour was taken or skipped: remembered for the next start, and hidden now.
    void finishWelcome();

  signals:
    void showLibraryChanged();
    void pendingWindowPickerChanged();
    void pendingShotWindowPickerChanged();
    void showInspectorChanged();
    void inspectorTabChanged();
    void showWelcomeChanged();

  private:
    MainWindowHost* m_mainWindow = nullptr;
    double m_mainContentHeight = 0;
    bool m_fitted = false, m_grew = false;
    bool m_showLibrary = false, m_pendingWindowPicker = false, m_pendingShotWindowPicker = false;
    UserDefaults* m_defaults = nullptr;
    bool m_showInspector = true;
    SettingsTab m_inspectorTab = SettingsTab::edit;
    bool m_showWelcome = true;
};

}  // namespace mirvo::app
