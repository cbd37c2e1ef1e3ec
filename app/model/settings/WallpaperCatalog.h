#pragma once
// The still wallpapers installed on this computer, the picture the desktop shows, and small
// thumbnails of image files made one at a time off the GUI thread and kept for the process's life;
// thumbnails finished close together reach the GUI thread together, in a few wake-ups.
// Construct, list and ask for thumbnails on the GUI thread; desktopImageURL() and desktopPicture()
// may be called from any thread.
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "app/model/settings/AppSettings.h"
#include "app/model/settings/DesktopPictureFinder.h"
#include "app/model/system/ResultHandOff.h"

class QThreadPool;

namespace mirvo::app {

class WallpaperCatalog {
  public:
    struct Wallpaper {
        QString id;    // "wallpaper:" and the path; "desktop" for the desktop entry callers add
        QString name;  // the file name without its extension, or the wallpaper package's name
        std::optional<QString> path;
        bool operator==(const Wallpaper&) const = default;
    };

    // Where the wallpapers are looked for.
    struct Roots {
        // Image files directly in these folders and in their sub-folders.
        QStringList folders;
        // Image files directly in these folders, and wallpaper packages (<Name>/contents/images/)
        // in their sub-folders.
        QStringList packageFolders;
        // The primary screen in device pixels: a package shows the image of the nearest size.
        QSize screen;
    };

    WallpaperCatalog(Roots roots, std::unique_ptr<DesktopPictureFinder> desktop);
    ~WallpaperCatalog();
    WallpaperCatalog(const WallpaperCatalog&) = delete;
    WallpaperCatalog& operator=(const WallpaperCatalog&) = delete;

    // This computer's catalogue: /usr/share/backgrounds and /usr/share/wallpapers, the session's
    // desktop. Made on first use, which must be on the GUI thread.
    static WallpaperCatalog& shared();

    // The readable wallpapers, sorted by file (or package) name as a person would, numbers by
    // value, case ignored; a file reached through several links is listed once. Listed on first
    // use and then fixed.
    const std::vector<Wallpaper>& system();

    // The desktop picture's path when it is a readable image.
    std::optional<QString> desktopImageURL() const;
    // desktopImageURL() for AppSettings; valid while the catalogue lives.
    AppSettings::DesktopPicture desktopPicture() const;

    // Calls `completion` once on the GUI thread, unless `context` is gone by then: with the file's
    // picture, its longer side at most `maxPixels`, or none when the file cannot be read as an
    // image. A thumbnail made before serves at once when it was made for at least this size.
    void thumbnail(const QString& path, int maxPixels, const QObject* context,
                   std::function<void(std::optional<QImage>)> completion);
    // As above, and `finish` (not null) makes a picture of the thumbnail on the decode thread,
    // also for a thumbnail made before, so the GUI thread need not: `completion` gets both, the
    // finished picture null when there is no thumbnail.
    using Finish = std::function<QImage(const QImage&)>;
    void thumbnail(const QString& path, int maxPixels, const QObject* context, Finish finish,
                   std::function<void(std::optional<QImage>, QImage finished)> completion);

    // An existing file, not a folder, holding at least one image Qt can read.
    static bool isDecodableImage(const QString& path);
    // The image of a wallpaper package (<folder>/contents/images/*) nearest `screen` in size.
    static std::optional<QString> packageImage(const QString& folder, QSize screen);

  private:
    // Drops the decodes not yet started and waits for the one running.
    void stopDecoding();

    struct Thumb {
        QImage image;
        int maxPixels = 0;  // the limit it was made for
    };
    // A thumbnail made on the decode thread, waiting for the GUI thread.
    struct Made {
        QString path;
        int maxPixels = 0;
        bool decoded = false;  // false: served from m_thumbs
        std::optional<QImage> image;
        QImage finished;
        QPointer<const QObject> receiver;
        bool hasReceiver = false;
        std::function<void(std::optional<QImage>, QImage)> completion;
    };

    // GUI thread: keeps and answers a batch of thumbnails.
    void answer(std::vector<Made> batch);

    Roots m_roots;
    std::unique_ptr<DesktopPictureFinder> m_desktop;
    std::once_flag m_listed;
    std::vector<Wallpaper> m_system;
    std::map<QString, Thumb> m_thumbs;
    // Results come back through this object, on the GUI thread, and stop with the catalogue.
    std::unique_ptr<QObject> m_home;
    std::unique_ptr<ResultHandOff<Made>> m_made;
    std::unique_ptr<QThreadPool> m_thumbQueue;
};

}  // namespace mirvo::app
