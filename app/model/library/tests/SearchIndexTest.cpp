#include <gtest/gtest.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include <sys/stat.h>
#include <sys/xattr.h>

#include <QTimeZone>

#include "app/model/library/SearchIndex.h"
#include "app/model/library/SessionLibrary.h"
#include "core/FileIO.h"
#include "core/SessionBundle.h"
#include "core/tests/TempDir.h"

namespace mirvo::app {
namespace {

namespace fs = std::filesystem;

SessionItem session(double duration, std::optional<QString> app, bool rendered) {
    SessionItem item;
    item.url = "/home/u/Videos/Mirvo/2025-03-07T14-05-09Z.mirvo";
    item.name = QStringLiteral("Quarterly demo");
    item.date = QDateTime(QDate(2025, 3, 7), QTime(14, 5, 9), QTimeZone::utc());
    item.duration = duration;
    item.appName = std::move(app);
    item.hasRender = rendered;
    return item;
}

TEST(SearchIndexItem, DescribesTheRecording) {
    const struct {
        const char* label;
        SessionItem session;
        const char* description;
        QStringList keywords;
        const char* tags;
    } cases[] = {
        {"unknown app, not exported",
         session(59.9, std::nullopt, false),
         "59s screen recording",
         {"mirvo", "screen recording", ""},
         "mirvo,screen recording"},
        {"known app, exported",
         session(125, QStringLiteral("Editor"), true),
         "125s screen recording of Editor · rendered",
         {"mirvo", "screen recording", "Editor"},
         "mirvo,screen recording,Editor"},
        {"duration beyond the integer range",
         session(1e20, std::nullopt, true),
         "100000000000000000000s screen recording · rendered",
         {"mirvo", "screen recording", ""},
         "mirvo,screen recording"},
    };
    for (const auto& c : cases) {
        const SearchIndex::Item entry = SearchIndex::item(c.session);
        EXPECT_EQ(entry.identifier, u"/home/u/Videos/Mirvo/2025-03-07T14-05-09Z.mirvo");
        EXPECT_EQ(entry.title, QString::fromUtf8("Mirvo recording — Quarterly demo"));
        EXPECT_EQ(entry.description, QString::fromUtf8(c.description)) << c.label;
        EXPECT_EQ(entry.date, c.session.date);
        EXPECT_EQ(entry.keywords, c.keywords) << c.label;
        EXPECT_EQ(SearchIndex::tags(entry), QString::fromUtf8(c.tags)) << c.label;
        EXPECT_EQ(SearchIndex::comment(entry), entry.title + u'\n' + entry.description);
    }
}

std::optional<std::string> attribute(const fs::path& path, const char* name) {
    char buffer[4096];
    const ssize_t size = ::getxattr(path.c_str(), name, buffer, sizeof buffer);
    if (size < 0) return std::nullopt;
    return std::string(buffer, static_cast<std::size_t>(size));
}

// What the desktop's own attribute tool reads of a folder, as a search indexer would.
std::optional<std::string> getfattr(const fs::path& path, const char* name) {
    const std::string command = std::string("getfattr --only-values --absolute-names -n ") + name +
                                " '" + path.string() + "' 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return std::nullopt;
    std::string out;
    char buffer[512];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    if (::pclose(pipe) != 0) return std::nullopt;
    return out;
}

struct timespec changeTime(const fs::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_ctim;
}

bool operator==(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

fs::path makeBundle(const fs::path& folder, const std::string& name,
                    std::optional<std::string> title, std::optional<std::string> app) {
    SessionMeta meta;
    meta.duration = 42.7;
    meta.title = std::move(title);
    meta.appName = std::move(app);
    const fs::path bundle = folder / name;
    fs::create_directories(bundle);
    replaceFile(bundle / "meta.json", SessionBundle::encodeMeta(meta));
    return bundle;
}

// Why the file system of `dir` keeps no user attributes; none when it does.
std::optional<std::string> noUserAttributes(const fs::path& dir) {
    const fs::path probe = dir / "probe";
    fs::create_directories(probe);
    const bool kept = ::setxattr(probe.c_str(), "user.mirvo-probe", "1", 1, 0) == 0;
    const int error = errno;
    fs::remove(probe);
    if (kept) return std::nullopt;
    return std::string("the temporary folder's file system refuses user attributes: ") +
           std::strerror(error);
}

TEST(SearchIndexAttributes, EachScanWritesTheEntriesThatChanged) {
    testing::TempDir dir;
    if (const auto why = noUserAttributes(dir.path())) GTEST_SKIP() << *why;

    const fs::path demo = makeBundle(dir.path(), "demo.mirvo", "Demo", "Editor");
    const fs::path untitled = makeBundle(dir.path(), "untitled.mirvo", std::nullopt, std::nullopt);
    SearchIndex::index(SessionLibrary::scan(dir.path()));

    EXPECT_EQ(attribute(demo, SearchIndex::kCommentAttribute),
              "Mirvo recording — Demo\n42s screen recording of Editor");
    EXPECT_EQ(attribute(demo, SearchIndex::kTagsAttribute), "mirvo,screen recording,Editor");
    EXPECT_EQ(attribute(untitled, SearchIndex::kTagsAttribute), "mirvo,screen recording");
    if (std::system("command -v getfattr >/dev/null 2>&1") != 0) {
        ADD_FAILURE() << "getfattr is missing (scripts/setup installs the attr package)";
    } else {
        EXPECT_EQ(getfattr(demo, SearchIndex::kTagsAttribute), "mirvo,screen recording,Editor");
        EXPECT_EQ(getfattr(demo, SearchIndex::kCommentAttribute),
                  "Mirvo recording — Demo\n42s screen recording of Editor");
    }
    const auto untitledItem = SessionLibrary::readItem(untitled);
    ASSERT_TRUE(untitledItem);
    EXPECT_EQ(attribute(untitled, SearchIndex::kCommentAttribute),
              ("Mirvo recording — " + untitledItem->name + "\n42s screen recording").toStdString());

    // An unchanged library writes nothing: setting an attribute would move the change time.
    const struct timespec demoChanged = changeTime(demo);
    const struct timespec untitledChanged = changeTime(untitled);
    SearchIndex::index(SessionLibrary::scan(dir.path()));
    EXPECT_TRUE(changeTime(demo) == demoChanged);
    EXPECT_TRUE(changeTime(untitled) == untitledChanged);

    // A rename and an export show at the next scan.
    const auto demoItem = SessionLibrary::readItem(demo);
    ASSERT_TRUE(demoItem);
    ASSERT_NO_THROW(SessionLibrary::rename(*demoItem, QStringLiteral("Renamed")));
    replaceFile(dir.path() / "demo.mp4", "movie");
    SearchIndex::index(SessionLibrary::scan(dir.path()));
    EXPECT_EQ(attribute(demo, SearchIndex::kCommentAttribute),
              "Mirvo recording — Renamed\n42s screen recording of Editor · rendered");
}

// A recording listed as a link (one made after the scan) leads to a folder that is not the
// application's to mark.
TEST(SearchIndexAttributes, AreNeverSetWhereALinkLeads) {
    testing::TempDir dir;
    if (const auto why = noUserAttributes(dir.path())) GTEST_SKIP() << *why;
    const fs::path folder = dir.path() / "documents";
    fs::create_directories(folder);
    SessionItem linked = session(3, std::nullopt, false);
    linked.url = dir.path() / "linked.mirvo";
    fs::create_directory_symlink(folder, linked.url);
    SearchIndex::index({linked});
    EXPECT_FALSE(attribute(folder, SearchIndex::kCommentAttribute));
    EXPECT_FALSE(attribute(folder, SearchIndex::kTagsAttribute));
}

TEST(SearchIndexAttributes, AVanishedBundleIsIgnored) {
    testing::TempDir dir;
    SessionItem gone = session(3, std::nullopt, false);
    gone.url = dir.path() / "gone.mirvo";
    SearchIndex::index({gone});
    EXPECT_FALSE(fs::exists(gone.url));
}

}  // namespace
}  // namespace mirvo::app
