#include "app/model/settings/DesktopPictureFinder.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>
#include <QUrl>
#include <map>

#include "app/model/settings/GSettingsValue.h"
#include "app/model/settings/WallpaperCatalog.h"
#include "app/model/settings/XfconfValue.h"

namespace mirvo::app {

namespace {

constexpr auto kKeepAnswer = std::chrono::seconds(2);
const QString kXfceChannel = QStringLiteral("xfce4-desktop");

QString trimmed(const QByteArray& bytes) {
    return QString::fromUtf8(bytes).trimmed();
}

// A picture path from a setting: a file URL or an absolute path; a Plasma package folder shows
// its image nearest the screen's size.
std::optional<QString> pictureAt(const QString& value, QSize screen) {
    QString path = value.startsWith(QStringLiteral("file:")) ? QUrl(value).toLocalFile() : value;
    if (path.isEmpty() || !QDir::isAbsolutePath(path)) return std::nullopt;
    if (QFileInfo(path).isDir()) return WallpaperCatalog::packageImage(path, screen);
    return path;
}

// The containments of a Plasma applets file: which wallpaper plugin each uses, the screen it
// was last on, and the Image= of each plugin. Group names are bracketed lists such as
// [Containments][7][Wallpaper][org.kde.image][General].
struct PlasmaContainment {
    QString plugin = QStringLiteral("org.kde.image");
    int lastScreen = -1;
    std::map<QString, QString> images;
};

std::vector<std::pair<QString, PlasmaContainment>> plasmaContainments(const QString& text) {
    static const QRegularExpression part(QStringLiteral("\\[([^\\]]*)\\]"));
    std::vector<std::pair<QString, PlasmaContainment>> found;
    auto entry = [&found](const QString& id) -> PlasmaContainment& {
        for (auto& [key, containment] : found)
            if (key == id) return containment;
        return found.emplace_back(id, PlasmaContainment{}).second;
    };
    QStringList group;
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            group.clear();
            for (auto it = part.globalMatch(line); it.hasNext();) group << it.next().captured(1);
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0 || group.size() < 2 || group[0] != QStringLiteral("Containments")) continue;
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        if (group.size() == 2 && key == QStringLiteral("wallpaperplugin")) {
            entry(group[1]).plugin = value;
        } else if (group.size() == 2 && key == QStringLiteral("lastScreen")) {
            bool ok = false;
            const int screen = value.toInt(&ok);
            if (ok) entry(group[1]).lastScreen = screen;
        } else if (group.size() == 5 && group[2] == QStringLiteral("Wallpaper") &&
                   group[4] == QStringLiteral("General") && key == QStringLiteral("Image")) {
            entry(group[1]).images[group[3]] = value;
        }
    }
    return found;
}

}  // namespace

std::shared_ptr<void> DesktopSession::watch(const Watched&, std::function<void()>) const {
    return nullptr;
}

SystemDesktopSession::SystemDesktopSession() = default;
SystemDesktopSession::~SystemDesktopSession() = default;

QString SystemDesktopSession::environment(const char* name) const {
    return qEnvironmentVariable(name);
}

std::optional<QByteArray> SystemDesktopSession::readFile(const QString& path) const {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll();
}

std::optional<QString> SystemDesktopSession::setting(const QString& schema,
                                                     const QString& key) const {
    const auto value = gsettingsString(schema.toUtf8().constData(), key.toUtf8().constData());
    if (!value) return std::nullopt;
    return QString::fromStdString(*value);
}

std::shared_ptr<XfconfConnection> SystemDesktopSession::xfconf() const {
    const std::lock_guard lock(m_mutex);
    // A session without xfconf stays without it: asking again would only cost each look-up.
    if (!m_xfconfTried) {
        m_xfconfTried = true;
        m_xfconf = XfconfConnection::open();
    }
    return m_xfconf;
}

std::optional<QStringList> SystemDesktopSession::xfconfProperties(const QString& channel,
                                                                  const QString& root) const {
    const auto connection = xfconf();
    if (!connection) return std::nullopt;
    const auto names =
        connection->properties(channel.toUtf8().constData(), root.toUtf8().constData());
    if (!names) return std::nullopt;
    QStringList found;
    for (const std::string& name : *names) found << QString::fromStdString(name);
    return found;
}

std::optional<QString> SystemDesktopSession::xfconfString(const QString& channel,
                                                          const QString& property) const {
    const auto connection = xfconf();
    if (!connection) return std::nullopt;
    const auto value =
        connection->string(channel.toUtf8().constData(), property.toUtf8().constData());
    if (!value) return std::nullopt;
    return QString::fromStdString(*value);
}

std::shared_ptr<void> SystemDesktopSession::watch(const Watched& watched,
                                                  std::function<void()> changed) const {
    // GSettings and xfconf tell of changes through the GLib main context of the thread that
    // listens: only the GUI thread of an application on GLib's event dispatcher iterates it.
    auto* application = QCoreApplication::instance();
    auto* dispatcher = QAbstractEventDispatcher::instance();
    if (!application || QThread::currentThread() != application->thread() || !dispatcher ||
        !dispatcher->inherits("QEventDispatcherGlib"))
        return nullptr;
    auto watches = std::make_shared<std::vector<std::shared_ptr<void>>>();
    for (const QString& schema : watched.schemas)
        if (auto one = watchGSettings(schema.toUtf8().constData(), changed))
            watches->push_back(std::move(one));
    if (!watched.xfconfChannels.isEmpty()) {
        if (const auto connection = xfconf())
            for (const QString& channel : watched.xfconfChannels)
                watches->push_back(
                    XfconfConnection::watch(connection, channel.toUtf8().constData(), changed));
    }
    if (watches->empty()) return nullptr;
    return watches;
}

DesktopPictureFinder::DesktopPictureFinder(std::shared_ptr<const DesktopSession> session,
                                           QString primaryMonitor, QSize screen, Clock clock,
                                           Watching watching)
    : m_session(std::move(session)),
      m_primaryMonitor(std::move(primaryMonitor)),
      m_screen(screen),
      m_clock(std::move(clock)),
      m_desktop(Desktop::Other) {
    // The first desktop named that keeps its picture where it can be read.
    const QStringList desktops =
        m_session->environment("XDG_CURRENT_DESKTOP").toLower().split(QLatin1Char(':'));
    for (const QString& desktop : desktops) {
        if (desktop == QStringLiteral("gnome") || desktop == QStringLiteral("unity"))
            m_desktop = Desktop::Gnome;
        else if (desktop == QStringLiteral("x-cinnamon") || desktop == QStringLiteral("cinnamon"))
            m_desktop = Desktop::Cinnamon;
        else if (desktop == QStringLiteral("mate"))
            m_desktop = Desktop::Mate;
        else if (desktop == QStringLiteral("xfce"))
            m_desktop = Desktop::Xfce;
        else if (desktop == QStringLiteral("kde"))
            m_desktop = Desktop::Plasma;
        else
            continue;
        break;
    }
    switch (m_desktop) {
        case Desktop::Gnome:
            m_watched.schemas = {QStringLiteral("org.gnome.desktop.background"),
                                 QStringLiteral("org.gnome.desktop.interface")};
            break;
        case Desktop::Cinnamon:
            m_watched.schemas = {QStringLiteral("org.cinnamon.desktop.background")};
            break;
        case Desktop::Mate:
            m_watched.schemas = {QStringLiteral("org.mate.background")};
            break;
        case Desktop::Xfce:
            m_watched.xfconfChannels = {kXfceChannel};
            break;
        case Desktop::Plasma:
        case Desktop::Other:
            break;
    }
    if (watching == Watching::now) watch();
}

void DesktopPictureFinder::watch() {
    if (m_watchStarted) return;
    m_watchStarted = true;
    if (m_watched.schemas.isEmpty() && m_watched.xfconfChannels.isEmpty()) return;
    // Made outside the lock: it may load the settings' libraries, and a caller on another
    // thread is answered meanwhile as before.
    std::shared_ptr<void> watch = m_session->watch(m_watched, [this] { m_changed = true; });
    const std::lock_guard lock(m_mutex);
    m_watch = std::move(watch);
    // A change made before the watch began was told to nobody: the next call looks again.
    m_changed = true;
}

DesktopPictureFinder::~DesktopPictureFinder() {
    // No change may reach a finder on its way out.
    m_watch.reset();
}

std::optional<QString> DesktopPictureFinder::find() const {
    const std::lock_guard lock(m_mutex);
    // Taken before looking: a change told during the look-up makes the next call look again.
    const bool changed = m_changed.exchange(false);
    const auto now = m_clock();
    if (m_askedAt && !changed && (m_kept || now - *m_askedAt < kKeepAnswer)) return m_answer;
    auto [answer, fromDesktop] = lookUp();
    m_answer = std::move(answer);
    m_askedAt = now;
    m_kept = m_watch && fromDesktop;
    return m_answer;
}

std::optional<QString> DesktopPictureFinder::pathFromSetting(const QByteArray& value) {
    QString text = trimmed(value);
    if (text.size() >= 2 &&
        (text.front() == QLatin1Char('\'') || text.front() == QLatin1Char('"')) &&
        text.back() == text.front()) {
        text = text.mid(1, text.size() - 2);
        text.replace(QStringLiteral("\\'"), QStringLiteral("'"));
        text.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
    }
    if (text.startsWith(QStringLiteral("file:"))) text = QUrl(text).toLocalFile();
    if (text.isEmpty() || !QDir::isAbsolutePath(text)) return std::nullopt;
    return text;
}

std::pair<std::optional<QString>, bool> DesktopPictureFinder::lookUp() const {
    auto readable = [](std::optional<QString> path) -> std::optional<QString> {
        if (path && WallpaperCatalog::isDecodableImage(*path)) return path;
        return std::nullopt;
    };
    std::optional<QString> found;
    switch (m_desktop) {
        case Desktop::Gnome:
            found = gnome();
            break;
        case Desktop::Cinnamon:
            found = gsetting(QStringLiteral("org.cinnamon.desktop.background"),
                             QStringLiteral("picture-uri"));
            break;
        case Desktop::Mate:
            found =
                gsetting(QStringLiteral("org.mate.background"), QStringLiteral("picture-filename"));
            break;
        case Desktop::Xfce:
            found = xfce();
            break;
        case Desktop::Plasma:
            found = plasma();
            break;
        case Desktop::Other:
            break;
    }
    if (auto picture = readable(found)) return {picture, m_desktop != Desktop::Plasma};
    // Window managers without a desktop of their own often draw the root window with feh.
    return {readable(feh()), false};
}

std::optional<QString> DesktopPictureFinder::gsetting(const QString& schema,
                                                      const QString& key) const {
    const auto value = m_session->setting(schema, key);
    if (!value) return std::nullopt;
    return pathFromSetting(value->toUtf8());
}

std::optional<QString> DesktopPictureFinder::gnome() const {
    const auto scheme = m_session->setting(QStringLiteral("org.gnome.desktop.interface"),
                                           QStringLiteral("color-scheme"));
    const bool dark = scheme && *scheme == QStringLiteral("prefer-dark");
    return gsetting(QStringLiteral("org.gnome.desktop.background"),
                    dark ? QStringLiteral("picture-uri-dark") : QStringLiteral("picture-uri"));
}

std::optional<QString> DesktopPictureFinder::xfce() const {
    const auto listed = m_session->xfconfProperties(kXfceChannel, QStringLiteral("/backdrop"));
    if (!listed) return std::nullopt;
    // One property per monitor and workspace; the primary monitor's first workspace is what the
    // main screen shows, else any monitor's. xfconf lists them in no particular order: the first
    // by name stays the same from one look-up to the next.
    QStringList names = *listed;
    names.sort();
    static const QRegularExpression property(
        QStringLiteral("^/backdrop/screen0/monitor(.+)/workspace0/last-image$"));
    QString chosen;
    for (const QString& name : names) {
        const auto match = property.match(name);
        if (!match.hasMatch()) continue;
        if (match.captured(1) == m_primaryMonitor) {
            chosen = match.captured(0);
            break;
        }
        if (chosen.isEmpty()) chosen = match.captured(0);
    }
    if (chosen.isEmpty()) return std::nullopt;
    const auto value = m_session->xfconfString(kXfceChannel, chosen);
    if (!value) return std::nullopt;
    return pictureAt(value->trimmed(), m_screen);
}

std::optional<QString> DesktopPictureFinder::plasma() const {
    QString config = m_session->environment("XDG_CONFIG_HOME");
    if (config.isEmpty()) config = home() + QStringLiteral("/.config");
    const auto text =
        m_session->readFile(config + QStringLiteral("/plasma-org.kde.plasma.desktop-appletsrc"));
    if (!text) return std::nullopt;
    std::optional<QString> first;
    for (const auto& [id, containment] : plasmaContainments(QString::fromUtf8(*text))) {
        const auto image = containment.images.find(containment.plugin);
        if (image == containment.images.end() || image->second.isEmpty()) continue;
        // Screen 0 is the primary one.
        if (containment.lastScreen == 0) return pictureAt(image->second, m_screen);
        if (!first) first = image->second;
    }
    if (!first) return std::nullopt;
    return pictureAt(*first, m_screen);
}

std::optional<QString> DesktopPictureFinder::feh() const {
    const auto text = m_session->readFile(home() + QStringLiteral("/.fehbg"));
    if (!text) return std::nullopt;
    // feh writes each file in single quotes, a quote inside as '\''.
    static const QRegularExpression quoted(QStringLiteral("'((?:[^']|'\\\\'')*)'"));
    for (auto it = quoted.globalMatch(QString::fromUtf8(*text)); it.hasNext();) {
        QString path = it.next().captured(1);
        path.replace(QStringLiteral("'\\''"), QStringLiteral("'"));
        if (QDir::isAbsolutePath(path) && WallpaperCatalog::isDecodableImage(path)) return path;
    }
    return std::nullopt;
}

QString DesktopPictureFinder::home() const {
    const QString home = m_session->environment("HOME");
    return home.isEmpty() ? QDir::homePath() : home;
}

}  // namespace mirvo::app
