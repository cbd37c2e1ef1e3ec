#pragma once
#include <QDateTime>
#include <QRect>
#include <QRectF>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
namespace mirvo::app {
// The floating windows of a take and the hiding of the application's own windows. GUI thread.
class RecordingPanels {
  public:
    virtual ~RecordingPanels() = default;
    // Unmaps every window of the application and waits until the X server has done it, so the
    // first picture of a take holds none of them.
    virtual void hideApplication() = 0;
    // Shows the application's windows again and raises the main one.
    virtual void showApplication() = 0;
    // The countdown panel at `frame` (root pixels); it shows `remaining` of `total` seconds and
    // calls `onCancel` from its Cancel button. update... changes the number it shows.
    virtual void showCountdownPanel(const QRect& frame, int remaining, int total,
                                    std::function<void()> onCancel) = 0;
    virtual void updateCountdownPanel(int remaining, int total) = 0;
    // Closes it and waits until the X server has unmapped it.
    virtual void closeCountdownPanel() = 0;
    // The stop panel at `frame`, counting from `started`, its Stop button calling `onStop`.
    // Answers its X window id (0 when it has none).
    virtual std::uint32_t showStopPanel(const QRect& frame, const QDateTime& started,
                                        std::function<void()> onStop) = 0;
    virtual void closeStopPanel() = 0;
    // The keys that cancel the countdown and stop the take, as the panels shown from now on name
    // them beside their buttons ("Ctrl+Alt+R"); empty when no keys do.
    virtual void setStopKeys(const QString& keys) { (void)keys; }
    // A track of the take stopped or moved to another device: `title` says it in a few words for
    // the stop panel, `text` in a sentence for the desktop's notification.
    virtual void showTrackWarning(const QString& title, const QString& text) = 0;
    // Lets the user drag an area on the screen under the pointer; `done` runs once on the GUI
    // thread with the area in root pixels, or none (Escape, too small).
    virtual void pickArea(std::function<void(std::optional<QRectF>)> done) = 0;
    // Whether a tray icon is shown (a system tray exists), from which a take can be stopped.
    virtual bool trayAvailable() const = 0;
};
// Where no windows can be shown (tests, no display): nothing appears, no area is ever picked.
// Test fakes build on it for the few calls they watch.
struct NoRecordingPanels : RecordingPanels {
    void hideApplication() override {}
    void showApplication() override {}
    void showCountdownPanel(const QRect&, int, int, std::function<void()>) override {}
    void updateCountdownPanel(int, int) override {}
    void closeCountdownPanel() override {}
    std::uint32_t showStopPanel(const QRect&, const QDateTime&, std::function<void()>) override {
        return 0;
    }
    void closeStopPanel() override {}
    void showTrackWarning(const QString&, const QString&) override {}
    void pickArea(std::function<void(std::optional<QRectF>)> done) override {
        if (done) done(std::nullopt);
    }
    bool trayAvailable() const override { return false; }
};
}  // namespace mirvo::app
