// The screenshot commands: hide the application, wait, pick or capture, and open the editor.
#include "app/model/AppModel.h"

namespace mirvo::app {

void AppModel::screenshotScreen() {}
void AppModel::screenshotArea() {}
void AppModel::screenshotScrolling() {}
void AppModel::screenshot(const capture::CaptureTarget&) {}

}  // namespace mirvo::app
