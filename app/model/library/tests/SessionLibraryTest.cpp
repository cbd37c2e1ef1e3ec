#include <gtest/gtest.h>
#include <sys/resource.h>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <QTimeZone>

#include "app/model/library/SessionLibrary.h"
#include "app/model/library/Trash.h"
#include "app/model/tests/TestBundles.h"
#include "core/FileIO.h"
#include "core/SessionBundle.h"
#include "core/tests/TempDir.h"

namespace mirvo::app {
namespace {

namespace fs = std::filesystem;
using app::testing::makeBundle;
using app::testing::meta;
using app::testing::waitUntilBornAfter;

std::vector<std::string> names(const std::vector<SessionItem>& items) {
    std::vector<std::string> out;
    for (const SessionItem& item : items) out.push_back(item.url.filename().string());
    return out;
}

SessionItem itemAt(const char* path, QDateTime date, QString name = {},
                   std::optional<QString> app = {}) {
    SessionItem item;
    item.url = path;
    item.date = std::move(date);
    item.name = std::move(name);
    item.appName = std::move(app);
    return item;
}

QDateTime utc(int y, int mo, int d, int h = 12, int mi = 0, int s = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone::utc());
}

// What a scan lists: only "mirvo" entries with a meta.json that decodes, newest first.
TEST(LibraryScan, ListsBundlesWithReadableMetaNewestFirst) {
    mirvo::testing::TempDir dir;
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    makeBundle(dir.path(), "2025-03-07T14-05-09Z.mirvo", meta(" \tOlder take\t", "Terminal", 61));
    waitUntilBornAfter(dir.path() / "2025-03-07T14-05-09Z.mirvo");
    makeBundle(dir.path(), "2025-03-08T10-00-00Z.mirvo", meta(std::nullopt));
    replaceFile(dir.path() / "2025-03-08T10-00-00Z.mp4", "movie");
    makeBundle(dir.path(), "corrupt.mirvo", meta("x"));
    replaceFile(dir.path() / "corrupt.mirvo" / "meta.json", "{\"duration\": ");
    fs::create_directories(dir.path() / "abandoned.mirvo");  // quit while recording
    makeBundle(dir.path(), "upper.Mirvo", meta("upper case"));
    makeBundle(dir.path(), "plain", meta("plain folder"));
    replaceFile(dir.path() / "file.mirvo", "not a folder");

    const std::vector<SessionItem> library = SessionLibrary::scan(dir.path());
    ASSERT_EQ(names(library), (std::vector<std::string>{"2025-03-08T10-00-00Z.mirvo",
                                                        "2025-03-07T14-05-09Z.mirvo"}));

    const SessionItem& newer = library[0];
    EXPECT_EQ(newer.url, dir.path() / "2025-03-08T10-00-00Z.mirvo");
    EXPECT_FALSE(newer.title);
    EXPECT_EQ(newer.name, dateText(newer.date));
    EXPECT_FALSE(newer.appName);
    EXPECT_TRUE(newer.hasRender);

    const SessionItem& older = library[1];
    EXPECT_EQ(older.title, u"Older take");
    EXPECT_EQ(older.name, u"Older take");
    EXPECT_EQ(older.appName, u"Terminal");
    EXPECT_EQ(older.duration, 61);
    EXPECT_FALSE(older.hasRender);

    // The file system's birth time where it keeps one, else the time in the name.
    for (const SessionItem& item : library) {
        const auto named =
            SessionLibrary::timeInBundleName(QString::fromStdString(item.url.filename().string()));
        EXPECT_TRUE(item.date >= before || item.date == named) << item.url;
    }
}

TEST(LibraryScan, MissingFolderGivesAnEmptyLibrary) {
    mirvo::testing::TempDir dir;
    EXPECT_TRUE(SessionLibrary::scan(dir.path() / "Mirvo").empty());
    EXPECT_FALSE(fs::exists(dir.path() / "Mirvo"));
}

TEST(LibraryScan, HiddenBundlesAreListed) {
    mirvo::testing::TempDir dir;
    makeBundle(dir.path(), ".hidden.mirvo", meta("hidden"));
    EXPECT_EQ(names(SessionLibrary::scan(dir.path())), std::vector<std::string>{".hidden.mirvo"});
}

TEST(LibraryScan, TitlesAreTrimmedOfSpacesAndTabsOnly) {
    mirvo::testing::TempDir dir;
    const struct {
        const char* stored;
        const char* title;
        bool nameIsDate;
    } cases[] = {
        {"   ", "", true},
        {" Demo\n", "Demo\n", false},
        {"\tDemo  ", "Demo", false},
    };
    for (const auto& c : cases) {
        const fs::path bundle = makeBundle(dir.path(), "t.mirvo", meta(c.stored));
        const auto item = SessionLibrary::readItem(bundle);
        ASSERT_TRUE(item) << c.stored;
        EXPECT_EQ(item->title, QString::fromUtf8(c.title));
        EXPECT_EQ(item->name, c.nameIsDate ? dateText(item->date) : QString::fromUtf8(c.title));
    }
}

TEST(LibraryDates, TimeInBundleNameReadsOnlyTheCaptureNameForm) {
    const struct {
        const char* name;
        std::optional<QDateTime> time;
    } cases[] = {
        {"2025-03-07T14-05-09Z.mirvo", utc(2025, 3, 7, 14, 5, 9)},
        {"1999-12-31T23-59-59Z.mirvo", utc(1999, 12, 31, 23, 59, 59)},
        {"2025-13-07T14-05-09Z.mirvo", std::nullopt},  // no 13th month
        {"2025-02-30T14-05-09Z.mirvo", std::nullopt},
        {"2025-03-07T24-05-09Z.mirvo", std::nullopt},
        {"2025-03-07T14-05-09.mirvo", std::nullopt},  // no zone
        {"2025-03-07T14:05:09Z.mirvo", std::nullopt},
        {"2025-03-07T14-05-09Z-2.mirvo", std::nullopt},
        {"2025-03-07T14-05-09Z.Mirvo", std::nullopt},
        {"take.mirvo", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SessionLibrary::timeInBundleName(QString::fromUtf8(c.name)), c.time) << c.name;
}

TEST(LibraryDates, UnknownDatesSortLastAndEqualDatesKeepTheirOrder) {
    std::vector<SessionItem> items = {
        itemAt("/a.mirvo", distantPast()),   itemAt("/b.mirvo", utc(2025, 1, 1)),
        itemAt("/c.mirvo", distantPast()),   itemAt("/d.mirvo", utc(2025, 6, 1)),
        itemAt("/e.mirvo", utc(2025, 1, 1)),
    };
    SessionLibrary::sortNewestFirst(items);
    EXPECT_EQ(names(items),
              (std::vector<std::string>{"d.mirvo", "b.mirvo", "e.mirvo", "a.mirvo", "c.mirvo"}));
    EXPECT_LT(distantPast(), utc(1970, 1, 1));
}

TEST(LibrarySearch, MatchesNameApplicationOrDateTextInLibraryOrder) {
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QDateTime december = QDateTime(QDate(2025, 12, 14), QTime(13, 42));
    const QDateTime march = QDateTime(QDate(2025, 3, 7), QTime(9, 5));
    const std::vector<SessionItem> library = {
        itemAt("/1.mirvo", december, QStringLiteral("Quarterly demo"), QStringLiteral("Firefox")),
        itemAt("/2.mirvo", march, dateText(march, english)),
        itemAt("/3.mirvo", march, QStringLiteral("Demo of the editor"), QStringLiteral("Kate")),
    };
    const struct {
        const char* search;
        std::vector<std::string> found;
    } cases[] = {
        {"", {"1.mirvo", "2.mirvo", "3.mirvo"}},
        {" \t ", {"1.mirvo", "2.mirvo", "3.mirvo"}},
        {"DEMO", {"1.mirvo", "3.mirvo"}},
        {" fire\t", {"1.mirvo"}},
        {"kat", {"3.mirvo"}},
        {"Mar", {"2.mirvo", "3.mirvo"}},  // the date text alone
        {"dec 14", {"1.mirvo"}},
        {"2025", {"1.mirvo", "2.mirvo", "3.mirvo"}},
        {"nowhere", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(names(SessionLibrary::filter(library, QString::fromUtf8(c.search), english)),
                  c.found)
            << '"' << c.search << '"';
}

TEST(LibrarySelection, ScanSelectsTheSavedBundleElseTheNewest) {
    const std::vector<SessionItem> library = {itemAt("/m/new.mirvo", utc(2025, 2, 1)),
                                              itemAt("/m/old.mirvo", utc(2025, 1, 1))};
    const struct {
        const char* label;
        std::vector<SessionItem> library;
        std::optional<QString> saved;
        std::optional<fs::path> selected;
    } cases[] = {
        {"saved and listed", library, QStringLiteral("/m/old.mirvo"), fs::path("/m/old.mirvo")},
        {"saved but gone", library, QStringLiteral("/m/deleted.mirvo"), fs::path("/m/new.mirvo")},
        {"saved as a URL string", library, QStringLiteral("file:///m/old.mirvo"),
         fs::path("/m/new.mirvo")},
        {"nothing saved", library, std::nullopt, fs::path("/m/new.mirvo")},
        {"empty library", {}, QStringLiteral("/m/old.mirvo"), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SessionLibrary::selectionAfterScan(c.library, c.saved), c.selected) << c.label;
}

TEST(LibraryRename, RewritesOnlyTheTrimmedTitle) {
    mirvo::testing::TempDir dir;
    const SessionMeta original = meta("Before", "Terminal", 30);
    const fs::path bundle = makeBundle(dir.path(), "2025-03-07T14-05-09Z.mirvo", original);
    const struct {
        const char* entered;
        std::optional<std::string> stored;
    } cases[] = {
        {"  New name\n", "New name"},
        {"\t Two\nlines \n", "Two\nlines"},
        // Every kind of white space and line break: no-break space, CR LF, paragraph separator.
        {"\r\n\u00a0Spaced out\u2029 ", "Spaced out"},
        {"   \n", std::nullopt},  // the name falls back to the date
    };
    for (const auto& c : cases) {
        const auto item = SessionLibrary::readItem(bundle);
        ASSERT_TRUE(item);
        ASSERT_NO_THROW(SessionLibrary::rename(*item, QString::fromUtf8(c.entered))) << c.entered;
        SessionMeta expected = original;
        expected.title = c.stored;
        EXPECT_EQ(readFile(bundle / "meta.json"), SessionBundle::encodeMeta(expected)) << c.entered;
    }
}

// A meta.json written by a newer capture: keys the record does not know and values of every kind
// come back byte for byte; only the title's line changes.
TEST(LibraryRename, KeepsEveryOtherKeyAndValueAsItWas) {
    mirvo::testing::TempDir dir;
    const fs::path bundle = makeBundle(dir.path(), "a.mirvo", meta("Old"));
    const auto withTitle = [](const std::string& titleLine) {
        return R"({
  "appName": "Text \"Editor\"",
  "duration": 12.25,
  "future": {
    "list": [
      1,
      -0.5,
      "a\/b",
      1e+300
    ],
    "none": null,
    "on": false
  },
  "nominalFPS": 60,
  "pixelHeight": 1080,
  "pixelWidth": 1920,
  "scaleFactor": 2,
)" + titleLine +
               R"(  "updatedBy": "capture 2.1"
})";
    };
    replaceFile(bundle / "meta.json", withTitle("  \"title\": \"Old\",\n"));
    const auto item = SessionLibrary::readItem(bundle);
    ASSERT_TRUE(item);
    SessionLibrary::rename(*item, QStringLiteral(" Über/Ünter "));
    EXPECT_EQ(readFile(bundle / "meta.json"), withTitle("  \"title\": \"Über\\/Ünter\",\n"));
    SessionLibrary::rename(*item, QString());
    EXPECT_EQ(readFile(bundle / "meta.json"), withTitle(""));
}

// Limits the size of the files this process writes for one scope, so that a write fails even
// for root, whom permissions do not stop; the signal such a write raises is ignored meanwhile.
class ScopedFileSizeLimit {
  public:
    explicit ScopedFileSizeLimit(rlim_t bytes) : m_signal(std::signal(SIGXFSZ, SIG_IGN)) {
        ::getrlimit(RLIMIT_FSIZE, &m_previous);
        const rlimit limited{bytes, m_previous.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~ScopedFileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_signal);
    }
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

  private:
    rlimit m_previous{};
    void (*m_signal)(int);
};

// Whatever stops a rename (reading, decoding, writing, a link where the file should be), the
// reason comes out and "meta.json", and any file its link leads to, is as it was.
TEST(LibraryRename, AFailureSaysWhyAndLeavesTheFileAsItWas) {
    mirvo::testing::TempDir dir;
    const fs::path bundle = makeBundle(dir.path(), "a.mirvo", meta("Title"));
    const fs::path file = bundle / "meta.json";
    const auto item = SessionLibrary::readItem(bundle);
    ASSERT_TRUE(item);
    const fs::path elsewhere = dir.path() / "elsewhere.json";
    const std::string metaBytes = SessionBundle::encodeMeta(meta("Title"));
    enum class Stand { nothing, bytes, linkToBytes };
    const struct {
        const char* label;
        Stand stand;
        std::string bytes;
        bool sizeLimited;
        const char* why;
    } cases[] = {
        {"undecodable", Stand::bytes, "{broken", false, "meta.json does not decode: "},
        {"not an object", Stand::bytes, "[1, 2]", false, "meta.json does not decode: "},
        {"missing", Stand::nothing, "", false, "No such file or directory"},
        // A bundle made after it was listed: the link leads out of it.
        {"a link", Stand::linkToBytes, metaBytes, false, "symbolic link"},
        {"not writable", Stand::bytes, metaBytes, true, "File too large"},
    };
    for (const auto& c : cases) {
        fs::remove(file);
        fs::remove(elsewhere);
        if (c.stand == Stand::bytes) replaceFile(file, c.bytes);
        if (c.stand == Stand::linkToBytes) {
            replaceFile(elsewhere, c.bytes);
            fs::create_symlink(elsewhere, file);
        }
        try {
            std::optional<ScopedFileSizeLimit> limit;
            if (c.sizeLimited) limit.emplace(8);
            SessionLibrary::rename(*item, QStringLiteral("New"));
            ADD_FAILURE() << c.label << ": no failure";
        } catch (const std::exception& error) {
            EXPECT_NE(std::string(error.what()).find(c.why), std::string::npos)
                << c.label << ": " << error.what();
        }
        if (c.stand != Stand::nothing)
            EXPECT_EQ(readFile(file), c.bytes) << c.label;
        else
            EXPECT_FALSE(fs::exists(file)) << c.label;
        EXPECT_EQ(fs::is_symlink(file), c.stand == Stand::linkToBytes) << c.label;
        // No scratch file left behind.
        EXPECT_EQ(std::distance(fs::directory_iterator(bundle), fs::directory_iterator()),
                  c.stand == Stand::nothing ? 0 : 1)
            << c.label;
    }
}

// A title a misbehaving program wrote as invalid UTF-8 is listed and can be renamed; the rest of
// the file is written back with the same replacement characters the listing shows.
TEST(LibraryRename, AnInvalidUtf8TitleIsListedAndRenamed) {
    mirvo::testing::TempDir dir;
    const fs::path bundle = makeBundle(dir.path(), "a.mirvo", meta("Title", "App#"));
    std::string bytes = readFile(bundle / "meta.json");
    bytes.replace(bytes.find("Title"), 5, "Caf\xE9");
    bytes.replace(bytes.find('#'), 1, "\xFF");
    replaceFile(bundle / "meta.json", bytes);

    const std::vector<SessionItem> library = SessionLibrary::scan(dir.path());
    ASSERT_EQ(library.size(), 1u);
    EXPECT_EQ(library[0].name, QStringLiteral("Caf\uFFFD"));
    EXPECT_EQ(library[0].appName, QStringLiteral("App\uFFFD"));
    ASSERT_NO_THROW(SessionLibrary::rename(library[0], QStringLiteral("Café")));
    EXPECT_EQ(readFile(bundle / "meta.json"), SessionBundle::encodeMeta(meta("Café", "App\uFFFD")));
}

TEST(LibraryTrash, AlertNamesTheRecordingAndWhatGoesWithIt) {
    SessionItem item = itemAt("/m/a.mirvo", utc(2025, 1, 1), QStringLiteral("Demo"));
    Alert expected{
        QStringLiteral("Move “Demo” to the Trash?"),
        QStringLiteral("The recording goes to the Trash; you can restore it from the Trash in "
                       "your file manager."),
        {QStringLiteral("Move to Trash"), QStringLiteral("Cancel")}};
    EXPECT_EQ(SessionLibrary::trashAlert(item), expected);
    item.hasRender = true;
    expected.informativeText =
        QStringLiteral("The recording and its exported video go to the Trash together.");
    EXPECT_EQ(SessionLibrary::trashAlert(item), expected);
}

// The user's Trash inside a temporary home, so that the test never fills the real one.
class PrivateTrash : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : kVariables) {
            const char* value = std::getenv(name);
            m_saved.push_back(value ? std::optional<std::string>(value) : std::nullopt);
        }
        fs::create_directories(m_home.path() / "data");
        setenv("HOME", m_home.path().c_str(), 1);
        setenv("XDG_DATA_HOME", (m_home.path() / "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_home.path() / "config").c_str(), 1);
        fs::create_directories(sessions());
    }
    void TearDown() override {
        for (std::size_t i = 0; i < m_saved.size(); ++i) {
            if (m_saved[i])
                setenv(kVariables[i], m_saved[i]->c_str(), 1);
            else
                unsetenv(kVariables[i]);
        }
    }
    fs::path sessions() const { return m_home.path() / "Videos" / "Mirvo"; }
    fs::path trashFiles() const { return m_home.path() / "data" / "Trash" / "files"; }

  private:
    static constexpr const char* kVariables[] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"};
    mirvo::testing::TempDir m_home;
    std::vector<std::optional<std::string>> m_saved;
};

// The desktop's Trash takes a recording's folder and its export file whole, as the file manager
// shows them, and puts back nothing in their place.
TEST_F(PrivateTrash, SystemTrashTakesFoldersAndFiles) {
    const fs::path bundle = makeBundle(sessions(), "rendered.mirvo", meta("Rendered"));
    replaceFile(sessions() / "rendered.mp4", "movie");
    SystemTrash trash;
    trash.moveToTrash(bundle);
    trash.moveToTrash(sessions() / "rendered.mp4");
    EXPECT_TRUE(fs::exists(trashFiles() / "rendered.mirvo" / "meta.json"));
    EXPECT_EQ(readFile(trashFiles() / "rendered.mp4"), "movie");
    EXPECT_TRUE(fs::is_empty(sessions()));
}

TEST_F(PrivateTrash, SystemTrashSaysWhyWhenItTakesNothing) {
    SystemTrash trash;
    try {
        trash.moveToTrash(sessions() / "gone.mirvo");
        ADD_FAILURE() << "a vanished folder went to the Trash";
    } catch (const std::runtime_error& error) {
        EXPECT_STRNE(error.what(), "");
    }
    EXPECT_FALSE(fs::exists(trashFiles() / "gone.mirvo"));
}

TEST_F(PrivateTrash, SessionsFolderIsMirvoInTheVideosFolder) {
    // Qt reads the videos folder from the user's XDG folders, "~/Videos" without them.
    EXPECT_EQ(SessionLibrary::sessionsDir(), sessions());
}

}  // namespace
}  // namespace mirvo::app
