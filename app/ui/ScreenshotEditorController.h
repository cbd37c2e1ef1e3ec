#pragma once
// Opens every captured picture in a ScreenshotEditorWindow of its own and keeps each window until
// the user closes it. GUI thread only.
#include <QPointer>
#include <vector>

#include "app/model/ScreenshotEditor.h"
#include "app/ui/ScreenshotEditorWindow.h"

namespace mirvo::app {

class ScreenshotEditorController final : public ScreenshotEditor {
  public:
    ScreenshotEditorController() = default;
    // Closes the windows still open.
    ~ScreenshotEditorController() override;
    ScreenshotEditorController(const ScreenshotEditorController&) = delete;
    ScreenshotEditorController& operator=(const ScreenshotEditorController&) = delete;

    // A new window, centred on the screen under the pointer, raised and active.
    void present(const QImage& image, double scale, const AppSettings& settings) override;
    // The windows not closed yet, oldest first.
    std::vector<ScreenshotEditorWindow*> windows() const;

  private:
    std::vector<QPointer<ScreenshotEditorWindow>> m_windows;  // a closed window deletes itself
};

}  // namespace mirvo::app
