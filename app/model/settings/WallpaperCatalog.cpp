#include "app/model/settings/WallpaperCatalog.h"

#include <QCollator>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QScreen>
#include <QSet>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <set>

#include "render/BackgroundRenderer.h"

namespace mirvo::app {

namespace {

const QSize kScreenWithout(1920, 1080);
// Thumbnails decoded one after another reach the GUI thread together within this while: a wake-up
// each would cost it more than showing them.
constexpr std::chrono::milliseconds kThumbBatchHold(40);
// How long after the shared catalogue is made it starts following the desktop's settings.
constexpr std::chrono::milliseconds kWatchDesktopAfter(1000);

const QSet<QString>& decodableSuffixes() {
    static const QSet<QString> suffixes = [] {
        QSet<QString> found;
        for (const QByteArray& format : QImageReader::supportedImageFormats())
            found.insert(QString::fromLatin1(format).toLower());
        return found;
    }();
    return suffixes;
}

bool hasDecodableSuffix(const QFileInfo& file) {
    return decodableSuffixes().contains(file.suffix().toLower());
}

// A listed file and the name it sorts and shows by.
struct Found {
    QString path;
    QString sortKey;  // the file name, or the package's folder name
    QString name;
};

void addImages(const QString& folder, std::vector<Found>& found) {
    const QFileInfoList files =
        QDir(folder).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo& file : files)
        if (hasDecodableSuffix(file))
            found.push_back({file.absoluteFilePath(), file.fileName(), file.completeBaseName()});
}

QStringList subFolders(const QString& folder) {
    QStringList paths;
    for (const QFileInfo& entry :
         QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort))
        paths << entry.absoluteFilePath();
    return paths;
}

}  // namespace

WallpaperCatalog::WallpaperCatalog(Roots roots, std::unique_ptr<DesktopPictureFinder> desktop)
    : m_roots(std::move(roots)),
      m_desktop(std::move(desktop)),
      m_home(std::make_unique<QObject>()),
      m_made(std::make_unique<ResultHandOff<Made>>(
          m_home.get(), kThumbBatchHold,
          [this](std::vector<Made> batch) { answer(std::move(batch)); })),
      m_thumbQueue(std::make_unique<QThreadPool>()) {
    // One decode at a time, in the order asked.
    m_thumbQueue->setMaxThreadCount(1);
    m_thumbQueue->setObjectName(QStringLiteral("mirvo.wallpaper.thumbs"));
    if (auto* app = QCoreApplication::instance()) m_home->moveToThread(app->thread());
}

WallpaperCatalog::~WallpaperCatalog() {
    m_thumbQueue->waitForDone();
}

namespace {

// Image decoders (the SVG one among them) belong to the application: a decode still running once
// it has gone crashes. The shared catalogue outlives any application, so it stops decoding as the
// application closes, armed again for a later one (each closing runs its routines once).
WallpaperCatalog* g_shared = nullptr;
bool g_stopArmed = false;

}  // namespace

void WallpaperCatalog::stopDecoding() {
    m_thumbQueue->clear();
    m_thumbQueue->waitForDone();
}

WallpaperCatalog& WallpaperCatalog::shared() {
    static WallpaperCatalog catalog = [] {
        QSize screen = kScreenWithout;
        QString monitor;
        if (auto* primary = QGuiApplication::primaryScreen()) {
            screen = (QSizeF(primary->size()) * primary->devicePixelRatio()).toSize();
            monitor = primary->name();
        }
        auto desktop = std::make_unique<DesktopPictureFinder>(
            std::make_shared<SystemDesktopSession>(), monitor, screen,
            std::chrono::steady_clock::now, DesktopPictureFinder::Watching::later);
        // Following the desktop's settings loads GIO and the settings' back end, over 10 ms on
        // GNOME: the catalogue is made as the application starts, and that waits until its
        // window is up and drawn.
        if (auto* application = QCoreApplication::instance())
            QTimer::singleShot(kWatchDesktopAfter, application,
                               [finder = desktop.get()] { finder->watch(); });
        return WallpaperCatalog(Roots{{QStringLiteral("/usr/share/backgrounds")},
                                      {QStringLiteral("/usr/share/wallpapers")},
                                      screen},
                                std::move(desktop));
    }();
    g_shared = &catalog;
    return catalog;
}

const std::vector<WallpaperCatalog::Wallpaper>& WallpaperCatalog::system() {
    std::call_once(m_listed, [this] {
        std::vector<Found> found;
        for (const QString& root : m_roots.folders) {
            addImages(root, found);
            for (const QString& folder : subFolders(root)) addImages(folder, found);
        }
        for (const QString& root : m_roots.packageFolders) {
            addImages(root, found);
            for (const QString& folder : subFolders(root)) {
                if (auto image = packageImage(folder, m_roots.screen)) {
                    const QString name = QFileInfo(folder).fileName();
                    found.push_back({*image, name, name});
                }
            }
        }
        // Qt compares code units under the C locale, ignoring the numeric mode: a session without
        // a language still sorts "Alpha 2" before "Alpha 10".
        QCollator collator(QLocale().language() == QLocale::C
                               ? QLocale(QLocale::English, QLocale::UnitedStates)
                               : QLocale());
        collator.setNumericMode(true);
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        std::stable_sort(found.begin(), found.end(), [&collator](const Found& a, const Found& b) {
            return collator.compare(a.sortKey, b.sortKey) < 0;
        });
        // Distributions link one picture into several folders: the first in order stays.
        std::set<QString> seen;
        for (const Found& file : found) {
            if (!isDecodableImage(file.path)) continue;
            if (!seen.insert(QFileInfo(file.path).canonicalFilePath()).second) continue;
            m_system.push_back({QStringLiteral("wallpaper:") + file.path, file.name, file.path});
        }
    });
    return m_system;
}

std::optional<QString> WallpaperCatalog::desktopImageURL() const {
    return m_desktop ? m_desktop->find() : std::nullopt;
}

AppSettings::DesktopPicture WallpaperCatalog::desktopPicture() const {
    return [this]() -> std::optional<std::string> {
        if (auto path = desktopImageURL()) return path->toStdString();
        return std::nullopt;
    };
}

void WallpaperCatalog::thumbnail(const QString& path, int maxPixels, const QObject* context,
                                 std::function<void(std::optional<QImage>)> completion) {
    const auto kept = m_thumbs.find(path);
    // A smaller thumbnail would show blurred where a larger one is wanted: decode again then.
    if (kept != m_thumbs.end() && kept->second.maxPixels >= maxPixels) {
        completion(kept->second.image);
        return;
    }
    thumbnail(path, maxPixels, context, nullptr,
              [completion = std::move(completion)](std::optional<QImage> image, QImage) {
                  completion(std::move(image));
              });
}

void WallpaperCatalog::thumbnail(
    const QString& path, int maxPixels, const QObject* context, Finish finish,
    std::function<void(std::optional<QImage>, QImage finished)> completion) {
    std::optional<QImage> kept;
    if (const auto found = m_thumbs.find(path);
        found != m_thumbs.end() && found->second.maxPixels >= maxPixels)
        kept = found->second.image;
    Made made{path, maxPixels, !kept, {}, {}, context, context != nullptr, std::move(completion)};
    if (this == g_shared && !g_stopArmed && QCoreApplication::instance()) {
        g_stopArmed = true;
        qAddPostRoutine([] {
            g_stopArmed = false;
            g_shared->stopDecoding();
        });
    }
    m_made->expect(1);
    m_thumbQueue->start([this, made = std::move(made), kept = std::move(kept),
                         finish = std::move(finish)]() mutable {
        made.image = kept ? std::move(kept)
                          : BackgroundRenderer::decode(made.path.toStdString(), made.maxPixels);
        if (made.image && finish) made.finished = finish(*made.image);
        m_made->hand(std::move(made));
    });
}

void WallpaperCatalog::answer(std::vector<Made> batch) {
    for (Made& made : batch) {
        if (made.decoded && made.image) {
            Thumb& thumb = m_thumbs[made.path];
            // Another request may have stored a larger one meanwhile.
            if (thumb.maxPixels <= made.maxPixels) thumb = {*made.image, made.maxPixels};
        }
        if (!made.hasReceiver || made.receiver)
            made.completion(std::move(made.image), std::move(made.finished));
    }
}

bool WallpaperCatalog::isDecodableImage(const QString& path) {
    const QFileInfo file(path);
    if (!file.exists() || file.isDir()) return false;
    QImageReader reader(path);
    return reader.canRead() && reader.imageCount() != 0;
}

std::optional<QString> WallpaperCatalog::packageImage(const QString& folder, QSize screen) {
    const QDir images(folder + QStringLiteral("/contents/images"));
    if (screen.isEmpty()) screen = kScreenWithout;
    std::optional<QString> nearest;
    double best = 0;
    for (const QFileInfo& file : images.entryInfoList(QDir::Files, QDir::Name)) {
        if (!hasDecodableSuffix(file)) continue;
        QImageReader reader(file.absoluteFilePath());
        const QSize size = reader.size();
        if (!reader.canRead() || size.isEmpty()) continue;
        // Compared on each side's ratio, so 4K is as far from 1080p as 540p is.
        const double distance = std::abs(std::log(double(size.width()) / screen.width())) +
                                std::abs(std::log(double(size.height()) / screen.height()));
        if (!nearest || distance < best) {
            nearest = file.absoluteFilePath();
            best = distance;
        }
    }
    return nearest;
}

}  // namespace mirvo::app
