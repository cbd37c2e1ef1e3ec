#pragma once
// Opens every captured picture in a ScreenshotEditorWindow of its own and keeps each window until
// the user closes it; a closed window is freed with its picture and history. GUI thread only.
#include <QPointer>
#include <vector>

#include "app/model/capture/ScreenshotEditor.h"
#include "app/model/render/DesktopShare.h"
#include "app/ui/screenshot/ScreenshotEditorWindow.h"

namespace mirvo::app {

class ScreenshotEditorController final : public ScreenshotEditor {
  public:
    // `share` (which must outlive the controller) serves the windows' share menus;
    // `desktopPicture` answers the desktop picture's file for the look that follows the settings.
    explicit ScreenshotEditorController(DesktopShare* share = nullptr,
                                        AppSettings::DesktopPicture desktopPicture = {});
    // Closes the windows still open.
    ~ScreenshotEditorController() override;
    ScreenshotEditorController(const ScreenshotEditorController&) = delete;
    ScreenshotEditorController& operator=(const ScreenshotEditorController&) = delete;

    // A new window, centred on the screen under the pointer, raised and active.
    void present(const QImage& image, double scale, const AppSettings& settings) override;
    // The windows not closed yet, oldest first.
    std::vector<ScreenshotEditorWindow*> windows() const;

  private:
    DesktopShare* m_share;
    AppSettings::DesktopPicture m_desktopPicture;
    std::vector<QPointer<ScreenshotEditorWindow>> m_windows;  // a closed window deletes itself
};

}  // namespace mirvo::app
