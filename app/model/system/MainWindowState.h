#pragma once
// The main window's part of the model: its one fit and one growth per launch (see
// MainWindowGeometry) and the flags that make it show the library sheet or a window picker.
// GUI thread only.
#include <QObject>

#include "app/model/system/MainWindowHost.h"

namespace mirvo::app {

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

  signals:
    void showLibraryChanged();
    void pendingWindowPickerChanged();
    void pendingShotWindowPickerChanged();

  private:
    MainWindowHost* m_mainWindow = nullptr;
    double m_mainContentHeight = 0;
    bool m_fitted = false, m_grew = false;
    bool m_showLibrary = false, m_pendingWindowPicker = false, m_pendingShotWindowPicker = false;
};

}  // namespace mirvo::app
