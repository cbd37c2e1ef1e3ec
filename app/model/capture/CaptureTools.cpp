#include "app/model/capture/CaptureTools.h"

#include <QPointer>
#include <utility>

#include "app/model/recording/AreaPick.h"

namespace mirvo::app {

using capture::CaptureTarget;

CaptureTools::CaptureTools(Services services, std::function<const AppSettings&()> settings,
                           std::function<void()> showApplication, QObject* parent)
    : QObject(parent),
      m_services(services),
      m_settings(std::move(settings)),
      m_showApplication(std::move(showApplication)) {}

void CaptureTools::screenshotScreen() {
    m_services.panels.hideApplication();
    m_services.clock.schedule(kScreenshotDelay, [tools = QPointer<CaptureTools>(this)] {
        if (tools) tools->screenshot(CaptureTarget::display());
    });
}

void CaptureTools::screenshotArea() {
    const QPointer<CaptureTools> tools(this);
    hideAndPickArea(
        m_services.panels, m_services.clock, [tools] { return !tools.isNull(); },
        [tools](std::optional<QRectF> area) {
            if (!tools) return;
            if (area)
                tools->screenshot(areaTarget(*area));
            else
                tools->m_showApplication();
        });
}

void CaptureTools::screenshotScrolling() {
    m_services.scrollingCapture.pickAndRun(
        [tools = QPointer<CaptureTools>(this),
         settings = m_settings()](std::optional<Screenshot> shot) {
            if (tools)
                tools->finishScreenshot(std::move(shot), settings,
                                        QStringLiteral("Scrolling capture did not complete."));
        });
}

void CaptureTools::screenshot(const CaptureTarget& target) {
    m_services.screenshots.capture(target, [tools = QPointer<CaptureTools>(this),
                                            settings = m_settings()](ScreenshotOutcome outcome) {
        if (tools)
            tools->finishScreenshot(std::move(outcome.shot), settings,
                                    QStringLiteral("Screenshot failed: ") + outcome.error);
    });
}

void CaptureTools::finishScreenshot(std::optional<Screenshot> shot, const AppSettings& settings,
                                    const QString& failure) {
    // Back first, so that the editor opens above the application's other windows.
    m_showApplication();
    if (shot)
        m_services.screenshotEditor.present(shot->image, shot->scale, settings);
    else
        emit failed(failure);
}

}  // namespace mirvo::app
