#pragma once
// The recording lifecycle's windows as Qt widgets: the countdown and stop panels, the area picker,
// and hiding the application's own windows while a take runs. GUI thread only.
#include <memory>

#include "app/model/recording/RecordingPanels.h"
#include "app/ui/main/AppVisibility.h"

namespace mirvo::app {

class CountdownPanel;
class StopPanel;
class TrayIcon;

class WidgetRecordingPanels final : public RecordingPanels {
  public:
    // `tray` (may be null) is the owner's tray icon, which outlives this.
    explicit WidgetRecordingPanels(TrayIcon* tray = nullptr);
    ~WidgetRecordingPanels() override;

    void hideApplication() override;
    void showApplication() override;
    void showCountdownPanel(const QRect& frame, int remaining, int total,
                            std::function<void()> onCancel) override;
    void updateCountdownPanel(int remaining, int total) override;
    void closeCountdownPanel() override;
    std::uint32_t showStopPanel(const QRect& frame, const QDateTime& started,
                                std::function<void()> onStop) override;
    void closeStopPanel() override;
    void setStopKeys(const QString& keys) override { m_stopKeys = keys; }
    // On the stop panel while it shows, and as the tray's notification.
    void showTrackWarning(const QString& title, const QString& text) override;
    void pickArea(std::function<void(std::optional<QRectF>)> done) override;
    bool trayAvailable() const override;

    CountdownPanel* countdownPanel() const { return m_countdown.get(); }
    StopPanel* stopPanel() const { return m_stop.get(); }

  private:
    TrayIcon* m_tray;
    QString m_stopKeys;
    std::unique_ptr<CountdownPanel> m_countdown;
    std::unique_ptr<StopPanel> m_stop;
    AppVisibility m_visibility;  // the application's own windows, hidden while a take runs
};

}  // namespace mirvo::app
