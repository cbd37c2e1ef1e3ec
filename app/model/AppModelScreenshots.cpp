// The screenshot commands: hide the application, wait, pick or capture, and open the editor.
#include <QPointer>
#include <utility>

#include "app/model/AppModel.h"

namespace mirvo::app {

using capture::CaptureTarget;

void AppModel::screenshotScreen() {
    m_services.panels->hideApplication();
    m_services.clock.schedule(kScreenshotDelay, [model = QPointer<AppModel>(this)] {
        if (model) model->screenshot(CaptureTarget::display());
    });
}

void AppModel::screenshotArea() {
    const QPointer<AppModel> model(this);
    hideAndPickArea(
        *m_services.panels, m_services.clock, [model] { return !model.isNull(); },
        [model](std::optional<QRectF> area) {
            if (!model) return;
            if (area)
                model->screenshot(areaTarget(*area));
            else
                model->showApplicationUnlessTakeRuns();
        });
}

void AppModel::screenshotScrolling() {
    m_services.scrollingCapture->pickAndRun(
        [model = QPointer<AppModel>(this), settings = m_settings](std::optional<Screenshot> shot) {
            if (model)
                model->finishScreenshot(std::move(shot), settings,
                                        QStringLiteral("Scrolling capture did not complete."));
        });
}

void AppModel::screenshot(const CaptureTarget& target) {
    m_services.screenshots->capture(target, [model = QPointer<AppModel>(this),
                                             settings = m_settings](ScreenshotOutcome outcome) {
        if (model)
            model->finishScreenshot(std::move(outcome.shot), settings,
                                    QStringLiteral("Screenshot failed: ") + outcome.error);
    });
}

void AppModel::finishScreenshot(std::optional<Screenshot> shot, const AppSettings& settings,
                                const QString& failure) {
    // Back first, so that the editor opens above the application's other windows.
    showApplicationUnlessTakeRuns();
    if (shot)
        m_services.screenshotEditor->present(shot->image, shot->scale, settings);
    else
        setErrorMessage(failure);
}

void AppModel::showApplicationUnlessTakeRuns() {
    if (m_phase.kind != Phase::Kind::countingDown && m_phase.kind != Phase::Kind::recording)
        m_services.panels->showApplication();
}

}  // namespace mirvo::app
