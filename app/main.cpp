// The mirvo executable: one instance per user, the application model with its real services, and
// its window. `mirvo [BUNDLE]` started while Mirvo runs hands the bundle to the running instance.
#include <QApplication>
#include <QStringList>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "app/model/AppModel.h"
#include "app/model/Clock.h"
#include "app/model/FileWriter.h"
#include "app/model/SingleInstance.h"
#include "app/model/UserDefaults.h"
#include "app/ui/LibraryWindow.h"

int main(int argc, char** argv) {
    using namespace mirvo::app;
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Mirvo"));
    QApplication::setOrganizationName(QStringLiteral("Mirvo"));
    QApplication::setDesktopFileName(QStringLiteral("mirvo"));

    QStringList arguments = QApplication::arguments().mid(1);
    const bool relaunched = arguments.removeAll(SingleInstance::kRelaunchedArgument) > 0;
    SingleInstance instance;
    if (!instance.acquire(relaunched ? SingleInstance::kRelaunchWaitMs : 0)) {
        if (instance.sendToPrimary(arguments)) return 0;
        std::fprintf(stderr, "mirvo: another Mirvo runs but did not answer%s%s\n",
                     instance.errorText().isEmpty() ? "" : ": ",
                     instance.errorText().toLocal8Bit().constData());
        return 1;
    }

    // The clock and the writer outlive the model, which flushes its last saves into them.
    SystemClock clock;
    FileWriter fileWriter;
    AppModel model(AppServices{clock, fileWriter, std::make_unique<UserDefaults>(), nullptr,
                               nullptr, nullptr});
    LibraryWindow window(model);
    const auto openBundles = [&model](const QStringList& paths) {
        for (const QString& path : paths) model.openFromSearch(path);
    };
    QObject::connect(&instance, &SingleInstance::argumentsReceived, &window,
                     [&window, openBundles](const QStringList& paths) {
                         openBundles(paths);
                         window.raise();
                         window.activateWindow();
                     });
    openBundles(arguments);
    window.show();
    const int status = QApplication::exec();
    model.prepareToQuit();
    return status;
}
