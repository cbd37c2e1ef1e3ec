#pragma once
// What the application model reaches outside itself through, handed to its constructor: main
// wires the real services, tests fakes. The interfaces for the parts not built yet come with
// stand-ins that do nothing. GUI thread only.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "app/model/analyses/AnalysisEngines.h"
#include "app/model/analyses/MusicAnalysis.h"
#include "app/model/capture/DesktopIcons.h"
#include "app/model/capture/FocusShortcuts.h"
#include "app/model/capture/ScreenshotEditor.h"
#include "app/model/capture/ScreenshotTool.h"
#include "app/model/capture/ScrollingCapture.h"
#include "app/model/edit/PreviewInputs.h"
#include "app/model/library/BundleCache.h"
#include "app/model/library/Trash.h"
#include "app/model/recording/CaptureService.h"
#include "app/model/recording/RecordingPanels.h"
#include "app/model/render/DesktopShare.h"
#include "app/model/render/FileWriter.h"
#include "app/model/render/RenderEngine.h"
#include "app/model/settings/AppSettings.h"
#include "app/model/settings/UserDefaults.h"
#include "app/model/system/Alert.h"
#include "app/model/system/BuildInfo.h"
#include "app/model/system/Clock.h"
#include "platform/PermissionProbe.h"

namespace mirvo::app {

// What the model asks of the windows: a modal alert and bringing the application to the front.
class AlertService {
  public:
    virtual ~AlertService() = default;
    // Brings the application to the front and runs the alert; answers the index of the button
    // pressed, -1 when it was closed otherwise.
    virtual int runAlert(const Alert& alert) = 0;
    // Shows and raises the application's windows over the other applications'.
    virtual void activateApplication() = 0;
};

// Hands the model's current inputs to the live preview, which re-plans it.
class PreviewFeed {
  public:
    virtual ~PreviewFeed() = default;
    // Re-plans the loaded recording from `inputs`; nothing while no recording is loaded.
    virtual void update(const PreviewInputs& inputs) = 0;
    // Loads the recording at `bundle` into the preview; none empties it.
    virtual void load(const std::optional<std::filesystem::path>& bundle) = 0;
};

// The two global hot keys, (re-)registered with the combinations of `settings`.
class HotkeyService {
  public:
    virtual ~HotkeyService() = default;
    virtual void registerHotkeys(const AppSettings& settings) = 0;
    // Gives both hot keys back to the window system until the next registration. A service that
    // grabs nothing ignores it.
    virtual void releaseHotkeys() {}
    // Whether the last registration got the recording hot key and the capture-panel hot key.
    virtual bool recordingHotkeyRegistered() const = 0;
    virtual bool panelHotkeyRegistered() const = 0;
    // Whether this session lets the application grab any key at all: false without an X server
    // (a Wayland session), where a missing hot key is nobody else's doing.
    virtual bool hotkeysAvailable() const { return true; }
};

// What the update check reaches outside the model: the build's version and web host, the version
// file on that host and the browser.
class UpdateCheck {
  public:
    virtual ~UpdateCheck() = default;
    virtual BuildInfo build() const = 0;
    // Fetches the version file, always from the network; `done` runs once on the GUI thread, at
    // once or later, with the body whatever the HTTP status, or none when the transfer failed (no
    // network, time-out, TLS, or a build without a web host).
    virtual void fetchVersionFile(std::function<void(std::optional<QByteArray>)> done) = 0;
    // Opens a download address with the system's default handler.
    virtual void openUrl(const QUrl& url) = 0;
};

struct NoPreviewFeed final : PreviewFeed {
    void update(const PreviewInputs&) override {}
    void load(const std::optional<std::filesystem::path>&) override {}
};
// Grabs nothing and so reports no conflict: no other application can hold a key it never asked
// for.
struct NoHotkeys final : HotkeyService {
    void registerHotkeys(const AppSettings&) override {}
    bool recordingHotkeyRegistered() const override { return true; }
    bool panelHotkeyRegistered() const override { return true; }
};
// Answers every alert as closed, so nothing that needs a yes happens.
struct NoAlerts final : AlertService {
    int runAlert(const Alert&) override { return -1; }
    void activateApplication() override {}
};
// A build that knows of no web host: every check fails, and nothing is fetched or opened.
struct NoUpdateCheck final : UpdateCheck {
    BuildInfo build() const override {
        BuildInfo info = BuildInfo::current();
        info.webHost.clear();
        return info;
    }
    void fetchVersionFile(std::function<void(std::optional<QByteArray>)> done) override {
        done(std::nullopt);
    }
    void openUrl(const QUrl&) override {}
};

// The clock and the file writer must outlive the model; the model owns the rest (the analysis
// engines, the music reader and the render engine shared with the tasks still running). Null user
// defaults mean the user's own, a null permission probe this session's, a null music reader the
// platform's decoder, a null capture this X session's, a null render engine this computer's
// exporters, a null bundle cache one of the model's own (main hands the preview the same one), a
// null Trash the user's, a null scrolling capture one that scrolls nothing (through the model's
// panels and screenshot tool: the picked area as it stands); any other null service is replaced
// by its stand-in.
struct AppServices {
    Clock& clock;
    FileWriter& fileWriter;
    std::unique_ptr<UserDefaults> userDefaults;
    std::unique_ptr<PreviewFeed> preview;
    std::unique_ptr<HotkeyService> hotkeys;
    std::unique_ptr<UpdateCheck> updates;
    std::unique_ptr<AlertService> alerts = nullptr;
    std::unique_ptr<platform::PermissionProbe> permissionProbe = nullptr;
    std::unique_ptr<AnalysisEngines> analysisEngines = nullptr;
    std::shared_ptr<MusicAnalysis> music = nullptr;
    std::unique_ptr<DesktopShare> share = nullptr;
    std::unique_ptr<RenderEngine> render = nullptr;
    std::unique_ptr<RecordingPanels> panels = nullptr;
    std::unique_ptr<CaptureService> capture = nullptr;
    std::unique_ptr<FocusShortcuts> focusShortcuts = nullptr;
    std::unique_ptr<DesktopIcons> desktopIcons = nullptr;
    // Parsed recordings, shared with the tasks still running.
    std::shared_ptr<BundleCache> bundles = nullptr;
    std::unique_ptr<Trash> trash = nullptr;
    // The desktop picture for the "desktop" background, asked from render tasks; null: the one
    // the desktop shows (WallpaperCatalog).
    AppSettings::DesktopPicture desktopPicture = nullptr;
    std::unique_ptr<ScreenshotTool> screenshots = nullptr;
    std::unique_ptr<ScreenshotEditor> screenshotEditor = nullptr;
    // Last, so that it goes before the panels and the screenshot tool it may use.
    std::unique_ptr<ScrollingCapture> scrollingCapture = nullptr;
};

}  // namespace mirvo::app
