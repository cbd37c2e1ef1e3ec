#include "SessionLibrary.h"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringMatcher>

#include "core/FileIO.h"
#include "core/Json.h"
#include "core/SessionBundle.h"

namespace mirvo::app::SessionLibrary {

namespace {

std::optional<QString> qText(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return QString::fromStdString(*text);
}

std::optional<SessionMeta> decodeMeta(const std::string& bytes) {
    try {
        return SessionBundle::decodeMeta(bytes);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<SessionMeta> readMeta(const std::filesystem::path& bundle) {
    try {
        return SessionBundle::readMeta(bundle);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The whole of `path`, relative to the open `folder`; none when it cannot be read as a bundle's
// file. Opened relative to the folder, so that the system does not walk the folder's own path
// again for every meta.json of a scan.
std::optional<std::string> readAt(int folder, const char* path) {
    try {
        return readBundleFileAt(folder, path, SessionBundle::kMetaLimit);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Whether the entry `name` of the open `folder` is a symbolic link; `type` is the listing's
// d_type, which most file systems fill in, so that a scan needs no stat per entry.
bool isLink(int folder, const std::string& name, unsigned char type) {
    if (type != DT_UNKNOWN) return type == DT_LNK;
    struct stat info {};
    return ::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISLNK(info.st_mode);
}

// statx itself, relative to the open folder, rather than QFileInfo::birthTime, whose file engine
// and path handling around the same call cost a scan about as much as reading the meta.json files.
// The date is of the Qt::UTC kind, which copies and compares as a plain count: one made with a
// QTimeZone carries the zone along, and copying and sorting the items cost much more.
std::optional<QDateTime> birthTime(int folder, const char* path) {
    struct statx info {};
    if (::statx(folder, path, AT_STATX_DONT_SYNC, STATX_BTIME, &info) != 0) return std::nullopt;
    if (!(info.stx_mask & STATX_BTIME)) return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(
        info.stx_btime.tv_sec * 1000 + info.stx_btime.tv_nsec / 1'000'000, Qt::UTC);
}

// `path` relative to the open `folder` (or AT_FDCWD), whose last component is `name`.
QDateTime dateOf(int folder, const char* path, const std::string& name) {
    if (auto birth = birthTime(folder, path)) return *birth;
    if (auto named = timeInBundleName(QString::fromStdString(name))) return *named;
    return distantPast();
}

// An open folder, whose entries are looked up without walking its path again for each.
class OpenFolder {
  public:
    explicit OpenFolder(const std::filesystem::path& path)
        : m_fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
    ~OpenFolder() {
        if (m_fd >= 0) ::close(m_fd);
    }
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;
    bool isOpen() const noexcept { return m_fd >= 0; }
    struct Entry {
        std::string name;
        unsigned char type;  // d_type
    };
    // Every entry but "." and ".."; empty when it cannot be listed.
    std::vector<Entry> entries() const {
        std::vector<Entry> entries;
        const int copy = ::dup(m_fd);  // closedir closes it
        if (copy < 0) return entries;
        DIR* listing = ::fdopendir(copy);
        if (!listing) {
            ::close(copy);
            return entries;
        }
        while (const dirent* entry = ::readdir(listing)) {
            const std::string_view name = entry->d_name;
            if (name != "." && name != "..") entries.push_back({std::string(name), entry->d_type});
        }
        ::closedir(listing);
        return entries;
    }
    int fd() const noexcept { return m_fd; }

  private:
    int m_fd;
};

SessionItem makeItem(std::filesystem::path bundle, const SessionMeta& meta, QDateTime date,
                     bool hasRender, const DateTextFormat& dateText) {
    SessionItem item;
    item.url = std::move(bundle);
    item.date = std::move(date);
    if (meta.title) item.title = trimBlanks(QString::fromStdString(*meta.title));
    item.name = item.title && !item.title->isEmpty() ? *item.title : dateText(item.date);
    item.duration = meta.duration;
    item.appName = qText(meta.appName);
    item.hasRender = hasRender;
    return item;
}

}  // namespace

std::filesystem::path sessionsDir() {
    const QString movies = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    return std::filesystem::path(movies.toStdString()) / "Mirvo";
}

std::vector<SessionItem> scan(const std::filesystem::path& folder) {
    const OpenFolder open(folder);
    if (!open.isOpen()) return {};
    // Names alone, without a stat per entry: the listing also answers whether an export lies
    // beside a bundle. The bundles sorted by name, so that items of equal dates keep an order that
    // does not depend on the file system's.
    const std::vector<OpenFolder::Entry> entries = open.entries();
    constexpr std::string_view kExtension = ".mirvo";
    constexpr std::string_view kExport = ".mp4";
    std::vector<std::string_view> bundles;
    std::vector<std::string_view> exports;
    for (const auto& [name, type] : entries) {
        // As a path's extension: "x.mirvo" is a bundle, the hidden ".mirvo" is not. A bundle that
        // is a link leads out of the library: what the application writes into a recording
        // would land wherever it points, so it is not listed.
        if (name.size() > kExtension.size() && name.ends_with(kExtension)) {
            if (!isLink(open.fd(), name, type)) bundles.push_back(name);
        } else if (name.ends_with(kExport)) {
            exports.push_back(name);
        }
    }
    std::sort(bundles.begin(), bundles.end());
    std::sort(exports.begin(), exports.end());

    const DateTextFormat dateText;
    std::vector<SessionItem> items;
    items.reserve(bundles.size());
    std::string path;  // one buffer for the names looked up, rather than two strings per bundle
    for (const std::string_view name : bundles) {
        path.assign(name.substr(0, name.size() - kExtension.size())).append(kExport);
        const bool hasRender = std::binary_search(exports.begin(), exports.end(), path);
        path.assign(name).append("/meta.json");
        const std::optional<std::string> bytes = readAt(open.fd(), path.c_str());
        if (!bytes) continue;
        const std::optional<SessionMeta> meta = decodeMeta(*bytes);
        if (!meta) continue;
        path.assign(name);
        items.push_back(makeItem(folder / path, *meta, dateOf(open.fd(), path.c_str(), path),
                                 hasRender, dateText));
    }
    sortNewestFirst(items);
    return items;
}

std::optional<SessionItem> readItem(const std::filesystem::path& bundle) {
    std::error_code error;
    if (std::filesystem::is_symlink(bundle, error)) return std::nullopt;
    const std::optional<SessionMeta> meta = readMeta(bundle);
    if (!meta) return std::nullopt;
    return makeItem(bundle, *meta, bundleDate(bundle),
                    std::filesystem::exists(defaultExportFile(bundle), error), DateTextFormat());
}

QDateTime bundleDate(const std::filesystem::path& bundle) {
    return dateOf(AT_FDCWD, bundle.c_str(), bundle.filename().string());
}

std::optional<QDateTime> timeInBundleName(const QString& fileName) {
    static const QRegularExpression pattern(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2})-(\\d{2})-(\\d{2})Z\\.mirvo$"));
    const QRegularExpressionMatch match = pattern.match(fileName);
    if (!match.hasMatch()) return std::nullopt;
    const auto number = [&](int group) { return match.capturedView(group).toInt(); };
    const QDate date(number(1), number(2), number(3));
    const QTime time(number(4), number(5), number(6));
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    return QDateTime(date, time, Qt::UTC);
}

void sortNewestFirst(std::vector<SessionItem>& items) {
    // The dates are sorted with their positions and each item is then moved once: a merge sort
    // of the items themselves moves each of them about ten times for a library of hundreds.
    std::vector<std::pair<const QDateTime*, std::size_t>> order;
    order.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) order.emplace_back(&items[i].date, i);
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return *a.first > *b.first; });
    std::vector<SessionItem> sorted;
    sorted.reserve(items.size());
    for (const auto& [date, i] : order) sorted.push_back(std::move(items[i]));
    items = std::move(sorted);
}

std::vector<SessionItem> filter(const std::vector<SessionItem>& library, const QString& search,
                                const QLocale& locale) {
    const QString text = trimBlanks(search);
    if (text.isEmpty()) return library;
    const DateTextFormat dateText(locale);
    // The needle's case folding and skip table made once, not again for each of three texts of
    // every item.
    const QStringMatcher needle(text, Qt::CaseInsensitive);
    const auto contains = [&](QStringView haystack) { return needle.indexIn(haystack) >= 0; };
    std::vector<SessionItem> found;
    for (const SessionItem& item : library) {
        if (contains(item.name) || (item.appName && contains(*item.appName)) ||
            contains(dateText(item.date)))
            found.push_back(item);
    }
    return found;
}

std::optional<std::filesystem::path> selectionAfterScan(const std::vector<SessionItem>& library,
                                                        const std::optional<QString>& savedPath) {
    if (savedPath) {
        if (auto saved = find(library, savedPath->toStdString())) return saved->url;
    }
    if (library.empty()) return std::nullopt;
    return library.front().url;
}

std::optional<SessionItem> find(const std::vector<SessionItem>& library,
                                const std::filesystem::path& url) {
    const auto it = std::find_if(library.begin(), library.end(),
                                 [&](const SessionItem& item) { return item.url == url; });
    if (it == library.end()) return std::nullopt;
    return *it;
}

void rename(const SessionItem& item, const QString& title) {
    const std::filesystem::path file = item.url / "meta.json";
    // As a plain document, not through SessionMeta: keys and values the record does not know,
    // written by a newer capture, are written back as they were.
    json::Json document;
    try {
        document =
            SessionBundle::parseMetaDocument(readBundleFile(file, SessionBundle::kMetaLimit));
        json::Node(document).requireObject();
    } catch (const json::DecodeError& error) {
        throw std::runtime_error("meta.json does not decode: " + std::string(error.what()));
    }
    const QString trimmed = title.trimmed();
    if (trimmed.isEmpty())
        document.erase("title");
    else
        document["title"] = trimmed.toStdString();
    replaceBundleFile(file, SessionBundle::encodeMetaDocument(document));
}

Alert trashAlert(const SessionItem& item) {
    Alert alert;
    alert.message = QStringLiteral("Move “") + item.name + QStringLiteral("” to the Trash?");
    alert.informativeText =
        item.hasRender
            ? QStringLiteral("The recording and its exported video go to the Trash together.")
            : QStringLiteral(
                  "The recording goes to the Trash; you can restore it from the Trash "
                  "in your file manager.");
    alert.buttons = {QStringLiteral("Move to Trash"), QStringLiteral("Cancel")};
    return alert;
}

}  // namespace mirvo::app::SessionLibrary
