// The mirvo executable: one instance per user, the application model with its real services, and
// its window. `mirvo [BUNDLE]` started while Mirvo runs hands the bundle to the running instance.
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <unistd.h>
#include <QApplication>
#include <QBuffer>
#include <QDBusConnection>
#include <QDir>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImageReader>
#include <QSocketNotifier>
#include <QStringList>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <future>
#include <memory>
#include <thread>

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
#include "app/model/system/NetworkModule.h"
#include "app/model/system/SingleInstance.h"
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
#include "platform/PermissionProbe.h"
#include "platform/pulse/PulseSourceList.h"
#include "platform/pulse/PulseStreamPlayer.h"
#include "platform/x11/X11Scroller.h"

namespace {

int g_quitPipe[2] = {-1, -1};

void onQuitSignal(int) {
    const int saved = errno;
    const char byte = 1;
    // Nothing to do when the pipe is full: a quit is already on its way.
    [[maybe_unused]] const ssize_t written = ::write(g_quitPipe[1], &byte, 1);
    errno = saved;
}

// SIGTERM (a logout, `kill`), SIGINT (Ctrl+C in a terminal) and SIGHUP (the terminal closed) end
// the event loop like Quit does, so the pending saves are written before the process ends. A
// handler may only write to a pipe; the event loop reads the other end. False when the pipe could
// not be made: then the signals keep their default action.
bool quitOnSignals() {
    if (::pipe2(g_quitPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::fprintf(stderr, "mirvo: cannot watch for quit signals: %s\n", std::strerror(errno));
        return false;
    }
    auto* notifier = new QSocketNotifier(g_quitPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
        char bytes[16];
        while (::read(g_quitPipe[0], bytes, sizeof bytes) > 0) {
        }
        QApplication::quit();
    });
    struct sigaction action = {};
    action.sa_handler = onQuitSignal;
    ::sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
    return true;
}

// The running instance has another working folder: a bundle named relative to ours must reach it
// as an absolute path, cleaned of "." and ".." and of the trailing slash a shell completes.
QStringList absolutePaths(const QStringList& paths) {
    QStringList absolute;
    for (const QString& path : paths)
        absolute << QDir::cleanPath(QDir::current().absoluteFilePath(path));
    return absolute;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace mirvo::app;
    // The permission probe's first listing of the sound server's microphones, which loads the
    // sound server's libraries and waits for its answer (15-25 ms), is asked for while the
    // application connects to the X server; the probe made below finds it ready.
    auto microphones = std::async(std::launch::async, &mirvo::platform::PulseSourceList::shared);
    // So is fontconfig's reading of its configuration and of its caches of the system's fonts,
    // which Qt's font database, read below, starts with.
    auto fontconfig = std::async(std::launch::async, [] { FcInit(); });
    QApplication application(argc, argv);
    // The font database's reading of the system's fonts, which the first label waits for, starts
    // as soon as Qt has its font back end: it takes longer than all that comes before the window.
    const std::jthread fonts([&fontconfig] {
        fontconfig.wait();
        QFontDatabase::families();
        // So are the lists of fallback faces of the two families the first window writes in,
        // which Qt shares between threads (unlike the fonts themselves): a search of all the
        // system's fonts each.
        QFontMetrics(QGuiApplication::font()).height();
        QFontMetrics(QFontDatabase::systemFont(QFontDatabase::FixedFont)).height();
    });
    QApplication::setApplicationName(QStringLiteral("Mirvo"));
    QApplication::setOrganizationName(QStringLiteral("Mirvo"));
    QApplication::setDesktopFileName(QStringLiteral("mirvo"));
    // Closing the window leaves the tray, the hot keys and a take under way running; Quit ends.
    QApplication::setQuitOnLastWindowClosed(false);

    QStringList arguments = QApplication::arguments().mid(1);
    const bool relaunched = arguments.removeAll(SingleInstance::kRelaunchedArgument) > 0;
    arguments = absolutePaths(arguments);
    SingleInstance instance;
    if (!instance.acquire(relaunched ? SingleInstance::kRelaunchWaitMs : 0)) {
        if (instance.sendToPrimary(arguments)) return 0;
        std::fprintf(stderr, "mirvo: another Mirvo runs but did not answer%s%s\n",
                     instance.errorText().isEmpty() ? "" : ": ",
                     instance.errorText().toLocal8Bit().constData());
        return 1;
    }
    quitOnSignals();
    // More of what the first window waits on runs beside its making: the permission probe's own
    // connections (the X server, the session bus), Qt's connection to the session bus, which the
    // tray's icon and the desktop's file manager use, and the loading of Qt's image plugins, which
    // the menu bar's first icon makes every one of them load (Qt asks each plugin about a
    // format it reads itself before reading it). Started once this is the only instance and its
    // own X connection is up: beside the connection's making, they held it back.
    auto permissionProbe = std::async(std::launch::async, &mirvo::platform::makePermissionProbe);
    const std::jthread bus([] { QDBusConnection::sessionBus(); });
    const std::jthread imagePlugins([] {
        QBuffer nothing;
        QImageReader(&nothing, "png").canRead();
    });

    // The clock and the writer outlive the model, which flushes its last saves into them.
    SystemClock clock;
    FileWriter fileWriter;
    IdleHeapTrim heapTrim(clock);
    auto alerts = std::make_unique<WidgetAlerts>();
    WidgetAlerts& windowAlerts = *alerts;
    auto capture = std::make_unique<X11CaptureService>();
    X11CaptureService& captureService = *capture;
    auto share = std::make_unique<SystemDesktopShare>();
    SystemDesktopShare& desktopShare = *share;
    auto hotkeyActions = std::make_unique<ModelHotkeyActions>();
    ModelHotkeyActions& hotkeys = *hotkeyActions;

    // The tray and the panels are made before the model, which takes the panels; their commands
    // reach the model once it exists. The tray's icon shows after the window, which is what a start
    // is waited for.
    TrayIcon tray;
    AppModel* recorder = nullptr;
    // The capture panel: the hot key, the menus and the tray open and close it; its Window
    // buttons bring the main window forward for the window picker.
    MainWindow* mainWindow = nullptr;
    CaptureHUDController captureHUD([&mainWindow] {
        if (mainWindow) mainWindow->present();
    });
    const auto toggleCapturePanel = [&captureHUD, &recorder] {
        if (recorder) captureHUD.toggle(captureHUDParts(*recorder));
    };
    hotkeys.setCapturePanelToggle(toggleCapturePanel);
    auto panels = std::make_unique<WidgetRecordingPanels>(&tray);
    WidgetRecordingPanels& recordingPanels = *panels;

    // The model owns the preview engine and feeds it; the window's preview observes it. Both
    // take parsed recordings from one cache, so a long take's events are decoded once.
    const auto bundles = std::make_shared<BundleCache>();
    // The model owns the capture service too, and drops it after the tool; the scrolling capture
    // goes first of the three.
    auto screenshots = std::make_unique<X11ScreenshotTool>(
        [&captureService] { return captureService.displayServer(); });
    auto scrolling = std::make_unique<StitchedScrollingCapture>(
        recordingPanels, *screenshots, clock, std::make_unique<mirvo::platform::X11Scroller>());
    auto previewEngine = std::make_unique<LivePreviewEngine>(clock, bundles);
    LivePreviewEngine& preview = *previewEngine;
    preview.setDesktopPicture(WallpaperCatalog::shared().desktopPicture());

    AppServices services{.clock = clock,
                         .fileWriter = fileWriter,
                         .userDefaults = std::make_unique<UserDefaults>(),
                         .preview = std::move(previewEngine),
                         .hotkeys = std::make_unique<GlobalHotkeyService>(std::move(hotkeyActions)),
                         .updates = makeUpdateCheck(clock),
                         .alerts = std::move(alerts),
                         .permissionProbe = permissionProbe.get(),
                         .analysisEngines = std::make_unique<OnDeviceAnalyses>(),
                         .share = std::move(share),
                         .panels = std::move(panels),
                         .capture = std::move(capture),
                         .focusShortcuts = std::make_unique<FocusHooks>(),
                         .desktopIcons = std::make_unique<SystemDesktopIcons>(),
                         .bundles = bundles,
                         .screenshots = std::move(screenshots),
                         .screenshotEditor = std::make_unique<ScreenshotEditorController>(
                             &desktopShare, WallpaperCatalog::shared().desktopPicture()),
                         .scrollingCapture = std::move(scrolling)};
    AppModel model(std::move(services));
    recorder = &model;
    desktopShare.setReportFailure([&model](const QString& description) {
        model.exportJobs().reportShareFailure(description);
    });
    hotkeys.attach(&model);
    QObject::connect(&model.status(), &AppStatus::phaseChanged, &tray, [&model, &tray] {
        tray.setRecording(model.status().phase().kind == AppModel::Phase::Kind::recording);
    });
    // What the window says of the tray (the welcome's lines, a taken hot key's message) is known
    // before the icon shows.
    model.hotkeyBindings().setTrayShown(TrayIcon::available());
    // One search for the whole run, so that its downloads stay cached between sheets; a preview
    // plays with the same User-Agent, the same rule of HTTPS only and the same bound on a track.
    MusicSearch musicSearch{MusicSearch::Options{}};
    const mirvo::platform::StreamPlayerFactory players = mirvo::platform::makeStreamPlayerFactory(
        {.userAgent = MusicSearch::userAgent(MusicSearch::defaultWebHost()).toStdString(),
         .maxBytes = MusicSearch::kMaxDownloadBytes});
    const auto makeSearchSheet = [&model, &musicSearch, players](QWidget* parent) -> QDialog* {
        return new MusicSearchSheet(model, musicSearch, players, parent);
    };
    const auto screens = [&captureService] {
        return MainMenus::desktopScreens(captureService.displayServer());
    };
    MainWindow window(model, clock, &preview,
                      {.menus = {.screens = screens, .toggleCapturePanel = toggleCapturePanel},
                       .musicSearch = makeSearchSheet});
    mainWindow = &window;
    windowAlerts.setWindow(&window);
    // The tray's icon and its panel are made once the event loop has put the window on the
    // screen: neither shows before the user reaches for them, and the window is what a start is
    // waited for. The icon comes after its panel, so that a click on it always finds one.
    window.show();
    std::unique_ptr<MenuBarPanel> trayPanel;
    QTimer::singleShot(0, &tray, [&] {
        warmUpEngines(clock);
        trayPanel = std::make_unique<MenuBarPanel>(
            model.status(), model.settingsStore(), model.takes(), model.captureTools(),
            model.permissionMonitor(),
            MenuBarPanel::Options{
                .toggleCapturePanel = toggleCapturePanel,
                .openApplication =
                    [&recordingPanels, &window] {
                        // What a take hid comes back, then the window.
                        recordingPanels.showApplication();
                        window.present();
                    },
                .quit = [&model] { model.quit(); },
                .desktopIcons = MenuBarPanel::desktopIconsOf(model.captureTools().desktopIcons())});
        tray.setPanel(trayPanel.get());
        model.hotkeyBindings().setTrayShown(tray.show());
        QObject::connect(&tray, &TrayIcon::availabilityChanged, &model.hotkeyBindings(),
                         &HotkeyBindings::setTrayShown);
    });
    const auto openBundles = [&model](const QStringList& paths) {
        for (const QString& path : paths) model.openFromSearch(path);
    };
    // A later start shows the window, with the recording it was given; openFromSearch brings the
    // window to the front.
    QObject::connect(&instance, &SingleInstance::argumentsReceived, &window,
                     [&window, openBundles](const QStringList& paths) {
                         window.present();
                         openBundles(paths);
                     });
    openBundles(arguments);
    const int status = QApplication::exec();
    model.prepareToQuit();
    return status;
}
