#include "bench/WholeApplication.h"

#include <QApplication>
#include <functional>
#include <memory>

#include "app/model/AppModel.h"
#include "app/model/analyses/OnDeviceAnalyses.h"
#include "app/model/capture/FocusHooks.h"
#include "app/model/capture/StitchedScrollingCapture.h"
#include "app/model/capture/SystemDesktopIcons.h"
#include "app/model/capture/X11ScreenshotTool.h"
#include "app/model/library/BundleCache.h"
#include "app/model/recording/X11CaptureService.h"
#include "app/model/render/FileWriter.h"
#include "app/model/render/SystemDesktopShare.h"
#include "app/model/settings/GlobalHotkeyService.h"
#include "app/model/settings/ModelHotkeyActions.h"
#include "app/model/settings/UserDefaults.h"
#include "app/model/settings/WallpaperCatalog.h"
#include "app/model/system/Clock.h"
#include "app/model/system/EngineWarmUp.h"
#include "app/model/system/IdleHeapTrim.h"
#include "app/model/system/NetworkUpdateCheck.h"
#include "app/music/MusicSearch.h"
#include "app/preview/LivePreviewEngine.h"
#include "app/ui/capture/CaptureHUDController.h"
#include "app/ui/capture/CaptureHUDParts.h"
#include "app/ui/capture/MenuBarPanel.h"
#include "app/ui/capture/TrayIcon.h"
#include "app/ui/capture/WidgetRecordingPanels.h"
#include "app/ui/main/MainWindow.h"
#include "app/ui/main/WidgetAlerts.h"
#include "app/ui/screenshot/ScreenshotEditorController.h"
#include "app/ui/sheets/MusicSearchSheet.h"
#include "platform/pulse/PulseStreamPlayer.h"
#include "platform/x11/X11Scroller.h"

namespace mirvo::bench {

using namespace mirvo::app;

void nameApplication() {
    QApplication::setApplicationName(QStringLiteral("Mirvo"));
    QApplication::setOrganizationName(QStringLiteral("Mirvo"));
    QApplication::setDesktopFileName(QStringLiteral("mirvo"));
    QApplication::setQuitOnLastWindowClosed(false);
}

// The executable's locals, in its order, so that they go in the reverse of it.
struct WholeApplication::Parts {
    SystemClock clock;
    FileWriter fileWriter;
    IdleHeapTrim heapTrim{clock};
    // Owned by the model, which takes them with its services.
    WidgetAlerts* windowAlerts = nullptr;
    X11CaptureService* captureService = nullptr;
    SystemDesktopShare* desktopShare = nullptr;
    ModelHotkeyActions* hotkeys = nullptr;
    WidgetRecordingPanels* recordingPanels = nullptr;
    LivePreviewEngine* preview = nullptr;

    TrayIcon tray;
    AppModel* recorder = nullptr;
    MainWindow* mainWindow = nullptr;
    CaptureHUDController captureHUD{[this] {
        if (mainWindow) mainWindow->present();
    }};
    std::function<void()> toggleCapturePanel = [this] {
        if (recorder) captureHUD.toggle(captureHUDParts(*recorder));
    };
    std::shared_ptr<BundleCache> bundles = std::make_shared<BundleCache>();
    std::unique_ptr<AppModel> model;
    std::unique_ptr<MusicSearch> musicSearch;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<MenuBarPanel> trayPanel;

    Parts() {
        auto alerts = std::make_unique<WidgetAlerts>();
        windowAlerts = alerts.get();
        auto capture = std::make_unique<X11CaptureService>();
        captureService = capture.get();
        auto share = std::make_unique<SystemDesktopShare>();
        desktopShare = share.get();
        auto hotkeyActions = std::make_unique<ModelHotkeyActions>();
        hotkeys = hotkeyActions.get();
        tray.show();
        hotkeys->setCapturePanelToggle(toggleCapturePanel);
        auto panels = std::make_unique<WidgetRecordingPanels>(&tray);
        recordingPanels = panels.get();

        auto screenshots =
            std::make_unique<X11ScreenshotTool>([this] { return captureService->displayServer(); });
        auto scrolling = std::make_unique<StitchedScrollingCapture>(
            *recordingPanels, *screenshots, clock,
            std::make_unique<mirvo::platform::X11Scroller>());
        auto previewEngine = std::make_unique<LivePreviewEngine>(clock, bundles);
        preview = previewEngine.get();
        preview->setDesktopPicture(WallpaperCatalog::shared().desktopPicture());

        AppServices services{
            .clock = clock,
            .fileWriter = fileWriter,
            .userDefaults = std::make_unique<UserDefaults>(),
            .preview = std::move(previewEngine),
            .hotkeys = std::make_unique<GlobalHotkeyService>(std::move(hotkeyActions)),
            .updates = std::make_unique<NetworkUpdateCheck>(clock),
            .alerts = std::move(alerts),
            .analysisEngines = std::make_unique<OnDeviceAnalyses>(),
            .share = std::move(share),
            .panels = std::move(panels),
            .capture = std::move(capture),
            .focusShortcuts = std::make_unique<FocusHooks>(),
            .desktopIcons = std::make_unique<SystemDesktopIcons>(),
            .bundles = bundles,
            .screenshots = std::move(screenshots),
            .screenshotEditor = std::make_unique<ScreenshotEditorController>(
                desktopShare, WallpaperCatalog::shared().desktopPicture()),
            .scrollingCapture = std::move(scrolling)};
        model = std::make_unique<AppModel>(std::move(services));
        recorder = model.get();
        desktopShare->setReportFailure([this](const QString& description) {
            model->exportJobs().reportShareFailure(description);
        });
        hotkeys->attach(model.get());
        QObject::connect(&model.get()->status(), &AppStatus::phaseChanged, &tray, [this] {
            tray.setRecording(model->status().phase().kind == AppModel::Phase::Kind::recording);
        });
        model->hotkeyBindings().setTrayShown(tray.shown());
        QObject::connect(&tray, &TrayIcon::availabilityChanged, &model->hotkeyBindings(),
                         &HotkeyBindings::setTrayShown);
        musicSearch = std::make_unique<MusicSearch>(MusicSearch::Options{});
        const mirvo::platform::StreamPlayerFactory players =
            mirvo::platform::makeStreamPlayerFactory(
                {.userAgent = MusicSearch::userAgent(MusicSearch::defaultWebHost()).toStdString(),
                 .maxBytes = MusicSearch::kMaxDownloadBytes});
        const auto makeSearchSheet = [this, players](QWidget* parent) -> QDialog* {
            return new MusicSearchSheet(*model, *musicSearch, players, parent);
        };
        const auto screens = [this] {
            return MainMenus::desktopScreens(captureService->displayServer());
        };
        window = std::make_unique<MainWindow>(
            *model, clock, preview,
            MainWindow::Options{
                .menus = {.screens = screens, .toggleCapturePanel = toggleCapturePanel},
                .musicSearch = makeSearchSheet});
        mainWindow = window.get();
        windowAlerts->setWindow(window.get());
        trayPanel = std::make_unique<MenuBarPanel>(
            model->status(), model->settingsStore(), model->takes(), model->captureTools(),
            model->permissionMonitor(),
            MenuBarPanel::Options{.toggleCapturePanel = toggleCapturePanel,
                                  .openApplication =
                                      [this] {
                                          recordingPanels->showApplication();
                                          window->present();
                                      },
                                  .quit = [this] { model->quit(); },
                                  .desktopIcons = MenuBarPanel::desktopIconsOf(
                                      model->captureTools().desktopIcons())});
        tray.setPanel(trayPanel.get());
        window->show();
        warmUpEngines(clock);
    }

    ~Parts() {
        model->prepareToQuit();
        trayPanel.reset();
        mainWindow = nullptr;
        window.reset();
        musicSearch.reset();
        recorder = nullptr;
        model.reset();
    }
};

WholeApplication::WholeApplication() : m_parts(std::make_unique<Parts>()) {}
WholeApplication::~WholeApplication() = default;

AppModel& WholeApplication::model() {
    return *m_parts->model;
}
MainWindow& WholeApplication::window() {
    return *m_parts->window;
}
LivePreviewEngine& WholeApplication::preview() {
    return *m_parts->preview;
}

}  // namespace mirvo::bench
