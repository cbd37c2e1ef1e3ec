// Asks the shared wallpaper catalogue for thumbnails of the pictures named on the command line and
// closes the application at once, while they still decode. A clean exit is the whole answer.
#include <QGuiApplication>
#include <QString>

#include "app/model/settings/WallpaperCatalog.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    {
        QGuiApplication application(argc, argv);
        for (int i = 1; i < argc; ++i)
            mirvo::app::WallpaperCatalog::shared().thumbnail(QString::fromLocal8Bit(argv[i]), 4096,
                                                            nullptr, [](std::optional<QImage>) {});
    }
    return 0;
}
