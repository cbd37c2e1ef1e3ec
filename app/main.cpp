// The mirvo executable: one instance per user, the application model with its real services, and
// its window. `mirvo [BUNDLE]` started while Mirvo runs hands the bundle to the running instance.
#include <fcntl.h>
#include <unistd.h>
#include <QApplication>
#include <QDir>
#include <QSocketNotifier>
#include <QStringList>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "app/model/AppModel.h"
#include "app/model/Clock.h"
#include "app/model/FileWriter.h"
#include "app/model/GlobalHotkeyService.h"
#include "app/model/NetworkUpdateCheck.h"
#include "app/model/OnDeviceAnalyses.h"
#include "app/model/SingleInstance.h"
#include "app/model/SystemDesktopShare.h"
#include "app/model/UserDefaults.h"
#include "app/ui/LibraryWindow.h"
#include "app/ui/WidgetAlerts.h"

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
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Mirvo"));
    QApplication::setOrganizationName(QStringLiteral("Mirvo"));
    QApplication::setDesktopFileName(QStringLiteral("mirvo"));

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

    // The clock and the writer outlive the model, which flushes its last saves into them.
    SystemClock clock;
    FileWriter fileWriter;
    auto alerts = std::make_unique<WidgetAlerts>();
    WidgetAlerts& windowAlerts = *alerts;
    auto share = std::make_unique<SystemDesktopShare>();
    SystemDesktopShare& desktopShare = *share;
    // The hot keys' commands come with the recording and the capture panel; until then a press
    // does nothing, but the keys are held, so a clash with another application shows at start.
    AppServices services{
        .clock = clock,
        .fileWriter = fileWriter,
        .userDefaults = std::make_unique<UserDefaults>(),
        .hotkeys = std::make_unique<GlobalHotkeyService>(std::make_unique<NoHotkeyActions>()),
        .updates = std::make_unique<NetworkUpdateCheck>(clock),
        .alerts = std::move(alerts),
        .analysisEngines = std::make_unique<OnDeviceAnalyses>(),
        .share = std::move(share)};
    AppModel model(std::move(services));
    desktopShare.setReportFailure(
        [&model](const QString& description) { model.reportShareFailure(description); });
    LibraryWindow window(model);
    windowAlerts.setWindow(&window);
    const auto openBundles = [&model](const QStringList& paths) {
        for (const QString& path : paths) model.openFromSearch(path);
    };
    // openFromSearch brings the window to the front.
    QObject::connect(&instance, &SingleInstance::argumentsReceived, &window, openBundles);
    window.show();
    openBundles(arguments);
    const int status = QApplication::exec();
    model.prepareToQuit();
    return status;
}
