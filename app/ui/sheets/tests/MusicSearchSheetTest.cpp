#include "app/ui/sheets/MusicSearchSheet.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QThreadPool>
#include <QToolButton>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/model/AppModel.h"
#include "app/model/analyses/AnalysisEngines.h"
#include "app/model/analyses/MusicAnalysis.h"
#include "app/model/system/WorkPool.h"
#include "app/model/tests/FakeClock.h"
#include "app/ui/kit/GlassCard.h"
#include "app/ui/kit/GlowButton.h"
#include "core/FileIO.h"
#include "core/SessionBundle.h"
#include "core/tests/ScopedEnv.h"
#include "core/tests/TempDir.h"
#include "platform/FakePermissionProbe.h"
#include "platform/FakeStreamPlayer.h"

namespace mirvo::app {
namespace {

namespace fs = std::filesystem;

// Keeps every request; the test answers them when it wants, as the network would.
class FakeSearch final : public MusicSearch {
  public:
    explicit FakeSearch(fs::path cache) : MusicSearch(Options{.cacheFolder = std::move(cache)}) {}

    void search(const QString& query, SearchDone done) override {
        queries.push_back(query);
        searches.push_back(std::move(done));
    }
    void download(const OnlineTrack& track, DownloadDone done) override {
        fetched.push_back(track);
        downloads.push_back(std::move(done));
    }

    std::vector<QString> queries;
    std::vector<SearchDone> searches;
    std::vector<OnlineTrack> fetched;
    std::vector<DownloadDone> downloads;
};

// No length and no beat for any file: the sheet's tests only look at where the music goes.
struct NoMusicAnalysis final : MusicAnalysis {
    double duration(const fs::path&) const override { return 0; }
    BeatGrid beatGrid(const fs::path&) const override { throw std::runtime_error("not read"); }
};

OnlineTrack track(const char* id, const char* title) {
    OnlineTrack t;
    t.id = QString::fromLatin1(id);
    t.title = QString::fromUtf8(title);
    t.creator = QStringLiteral("Ann");
    t.duration = 61'000;
    t.url = QStringLiteral("https://cdn.example/") + t.id + QStringLiteral(".mp3");
    t.license = QStringLiteral("by");
    t.licenseVersion = QStringLiteral("4.0");
    return t;
}

std::exception_ptr failure() {
    return std::make_exception_ptr(std::runtime_error("no network"));
}

// Public: the table of failures reaches it from lambdas.
class MusicSearchSheetTest : public ::testing::Test {
  public:
    MusicSearchSheetTest() {
        fs::create_directories(sessions);
        model = std::make_unique<AppModel>(
            AppServices{clock, writer,
                        std::make_unique<UserDefaults>(
                            QString::fromStdString((dir.path() / "Mirvo.conf").string())),
                        nullptr, nullptr, nullptr, nullptr,
                        std::make_unique<platform::FakePermissionProbe>(),
                        std::make_unique<NoAnalysisEngines>(), std::make_shared<NoMusicAnalysis>()},
            sessions);
        model->selectSession(first);
        sheet = std::make_unique<MusicSearchSheet>(*model, search, players.factory());
        sheet->show();
    }
    ~MusicSearchSheetTest() override {
        sheet.reset();
        workPool()->waitForDone();
        model.reset();
    }

    fs::path addBundle(const std::string& name) {
        SessionMeta meta;
        meta.duration = 12;
        const fs::path bundle = dir.path() / name;
        fs::create_directories(bundle);
        replaceFile(bundle / "meta.json", SessionBundle::encodeMeta(meta));
        return bundle;
    }

    QLineEdit* queryField() const { return sheet->findChild<QLineEdit*>(QStringLiteral("query")); }
    GlowButton* searchButton() const {
        return sheet->findChild<GlowButton*>(QStringLiteral("search"));
    }
    std::optional<QString> note() const {
        auto* label = sheet->findChild<QLabel*>(QStringLiteral("note"));
        if (label->isHidden()) return std::nullopt;
        return label->text();
    }
    // The rows on show, top to bottom.
    std::vector<GlassCard*> rows() const {
        std::vector<GlassCard*> shown;
        for (auto* row : sheet->findChildren<GlassCard*>(QStringLiteral("row")))
            if (!row->isHidden()) shown.push_back(row);
        return shown;
    }
    template <typename T>
    T* in(GlassCard* row, const char* name) const {
        return row->findChild<T*>(QString::fromLatin1(name));
    }
    GlowButton* useButton(std::size_t row) const { return in<GlowButton>(rows().at(row), "use"); }
    QToolButton* previewButton(std::size_t row) const {
        return in<QToolButton>(rows().at(row), "preview");
    }

    // Types `words`, presses Return and answers the search with `tracks`.
    void searchFor(const QString& words, std::vector<OnlineTrack> tracks) {
        queryField()->setText(words);
        QTest::keyClick(queryField(), Qt::Key_Return);
        ASSERT_FALSE(search.searches.empty());
        search.searches.back()(std::move(tracks), nullptr);
    }

    mirvo::testing::TempDir dir;
    mirvo::testing::ScopedEnv dataHome{"XDG_DATA_HOME", (dir.path() / "data").string()};
    fs::path sessions = dir.path() / "Videos" / "Mirvo";
    testing::FakeClock clock;
    FileWriter writer;
    std::unique_ptr<AppModel> model;
    fs::path first = addBundle("A.mirvo");
    FakeSearch search{dir.path() / "cache"};
    platform::FakeStreamPlayers players;
    std::unique_ptr<MusicSearchSheet> sheet;
};

TEST_F(MusicSearchSheetTest, SearchRunsForRealWordsOneAtATime) {
    // Spaces and tabs alone are no query.
    queryField()->setText(QStringLiteral("  \t "));
    EXPECT_FALSE(searchButton()->isEnabled());
    QTest::keyClick(queryField(), Qt::Key_Return);
    EXPECT_TRUE(search.queries.empty());

    queryField()->setText(QStringLiteral("  calm piano\t"));
    ASSERT_TRUE(searchButton()->isEnabled());
    QTest::mouseClick(searchButton(), Qt::LeftButton);
    ASSERT_EQ(search.queries, std::vector<QString>{QStringLiteral("calm piano")});
    EXPECT_TRUE(searchButton()->isBusy());
    EXPECT_FALSE(searchButton()->isEnabled());
    // While it runs, Return asks nothing more.
    QTest::keyClick(queryField(), Qt::Key_Return);
    EXPECT_EQ(search.queries.size(), 1u);

    search.searches[0]({track("a", "One"), track("b", "Two")}, nullptr);
    EXPECT_FALSE(searchButton()->isBusy());
    EXPECT_EQ(rows().size(), 2u);
    EXPECT_FALSE(note());
    QTest::keyClick(queryField(), Qt::Key_Return);
    EXPECT_EQ(search.queries.size(), 2u);
}

// Every failure is said in the sheet's note, and the rows that still work stay.
TEST_F(MusicSearchSheetTest, FailuresAreSaidInTheNote) {
    const struct {
        const char* label;
        std::function<void(MusicSearchSheetTest&)> fail;
        QString note;
        std::size_t rows;
    } cases[] = {
        {"no results", [](MusicSearchSheetTest& t) { t.searchFor(QStringLiteral("zzz"), {}); },
         QStringLiteral("No results — try different words"), 0},
        {"search failed",
         [](MusicSearchSheetTest& t) {
             t.queryField()->setText(QStringLiteral("drums"));
             QTest::keyClick(t.queryField(), Qt::Key_Return);
             t.search.searches.back()({}, failure());
         },
         QStringLiteral("Search failed — try again"), 2},
        {"download failed",
         [](MusicSearchSheetTest& t) {
             QTest::mouseClick(t.useButton(1), Qt::LeftButton);
             ASSERT_EQ(t.search.downloads.size(), 1u);
             t.search.downloads[0]({}, failure());
         },
         QStringLiteral("Download failed — try another track"), 2},
    };
    for (const auto& c : cases) {
        sheet = std::make_unique<MusicSearchSheet>(*model, search, players.factory());
        sheet->show();
        search.downloads.clear();
        searchFor(QStringLiteral("piano"), {track("a", "One"), track("b", "Two")});
        c.fail(*this);
        EXPECT_EQ(note(), c.note) << c.label;
        EXPECT_EQ(rows().size(), c.rows) << c.label;
        EXPECT_TRUE(sheet->isVisible()) << c.label;
        for (std::size_t i = 0; i < rows().size(); ++i) {
            EXPECT_TRUE(useButton(i)->isEnabled()) << c.label;
            EXPECT_FALSE(useButton(i)->isBusy()) << c.label;
        }
        EXPECT_FALSE(model->status().toast()) << c.label;
    }
    EXPECT_FALSE(fs::exists(first / "music.m4a"));
    EXPECT_FALSE(fs::exists(first / "music-credit.txt"));
}

// The chosen track goes into the recording, its credit beside it once it is there, and the toast
// says so; a track that could not be copied gets neither credit nor toast.
TEST_F(MusicSearchSheetTest, UseInstallsTheTrackThenSavesItsCredit) {
    const fs::path downloaded = dir.path() / "cache" / "track.mp3";
    fs::create_directories(downloaded.parent_path());
    replaceFile(downloaded, "sound bytes");
    OnlineTrack untitled = track("b", "");
    untitled.title.reset();
    const std::vector<OnlineTrack> results{track("a", "Morning “Light”"), untitled};
    const struct {
        const char* label;
        std::size_t row;
        fs::path file;
        std::optional<QString> toast;
    } cases[] = {
        {"titled", 0, downloaded,
         QStringLiteral("Using “Morning “Light”” — credit saved with the recording")},
        {"untitled", 1, downloaded,
         QStringLiteral("Using “Untitled” — credit saved with the recording")},
        {"copy failed", 0, dir.path() / "cache" / "gone.mp3", std::nullopt},
    };
    for (const auto& c : cases) {
        model->removeMusic();
        model->status().setToast(std::nullopt);
        model->status().setErrorMessage(std::nullopt);
        sheet = std::make_unique<MusicSearchSheet>(*model, search, players.factory());
        sheet->show();
        search.downloads.clear();
        searchFor(QStringLiteral("piano"), results);
        QTest::mouseClick(previewButton(1 - c.row), Qt::LeftButton);
        ASSERT_EQ(players.playing(), 1) << c.label;

        QTest::mouseClick(useButton(c.row), Qt::LeftButton);
        ASSERT_EQ(search.downloads.size(), 1u) << c.label;
        EXPECT_EQ(search.fetched.back(), results[c.row]) << c.label;
        EXPECT_EQ(players.playing(), 0) << c.label;
        // One download at a time: every row waits, the chosen one turning.
        for (std::size_t i = 0; i < results.size(); ++i) {
            EXPECT_FALSE(useButton(i)->isEnabled()) << c.label;
            EXPECT_EQ(useButton(i)->isBusy(), i == c.row) << c.label;
        }
        QTest::mouseClick(useButton(1 - c.row), Qt::LeftButton);
        EXPECT_EQ(search.downloads.size(), 1u) << c.label;

        search.downloads[0](c.file, nullptr);
        EXPECT_FALSE(sheet->isVisible()) << c.label;
        // The copy ends after the sheet has gone.
        ASSERT_TRUE(workPool()->waitForDone(20'000));
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(model->status().toast(), c.toast) << c.label;
        if (c.toast) {
            EXPECT_EQ(readFile(first / "music.m4a"), "sound bytes") << c.label;
            EXPECT_EQ(QString::fromUtf8(readFile(first / "music-credit.txt")),
                      results[c.row].credit())
                << c.label;
            EXPECT_FALSE(model->status().errorMessage()) << c.label;
        } else {
            EXPECT_FALSE(fs::exists(first / "music.m4a")) << c.label;
            EXPECT_FALSE(fs::exists(first / "music-credit.txt")) << c.label;
            EXPECT_TRUE(model->status().errorMessage()) << c.label;
        }
    }
}

// A recording from someone else may hold links where the track and its credit go: each is
// replaced by the recording's own file, and the user's files the links lead to stay as they were.
TEST_F(MusicSearchSheetTest, TheTrackAndItsCreditGoIntoTheRecordingNotWhereItsLinksLead) {
    const fs::path downloaded = dir.path() / "cache" / "track.mp3";
    fs::create_directories(downloaded.parent_path());
    replaceFile(downloaded, "sound bytes");
    const fs::path documents = dir.path() / "documents";
    fs::create_directories(documents);
    replaceFile(documents / "song.m4a", "the user's song");
    replaceFile(documents / "letter.txt", "the user's letter");
    fs::create_symlink(documents / "song.m4a", first / "music.m4a");
    fs::create_symlink(documents / "letter.txt", first / "music-credit.txt");

    searchFor(QStringLiteral("piano"), {track("a", "One")});
    QTest::mouseClick(useButton(0), Qt::LeftButton);
    ASSERT_EQ(search.downloads.size(), 1u);
    search.downloads[0](downloaded, nullptr);
    ASSERT_TRUE(workPool()->waitForDone(20'000));
    QCoreApplication::sendPostedEvents();

    EXPECT_EQ(readFile(documents / "song.m4a"), "the user's song");
    EXPECT_EQ(readFile(documents / "letter.txt"), "the user's letter");
    EXPECT_EQ(std::distance(fs::directory_iterator(documents), fs::directory_iterator()), 2);
    for (const char* name : {"music.m4a", "music-credit.txt"})
        EXPECT_FALSE(fs::is_symlink(first / name)) << name;
    EXPECT_EQ(readFile(first / "music.m4a"), "sound bytes");
    EXPECT_EQ(QString::fromUtf8(readFile(first / "music-credit.txt")), track("a", "One").credit());
}

TEST_F(MusicSearchSheetTest, DownloadForARecordingNoLongerSelectedInstallsNothing) {
    const fs::path second = addBundle("B.mirvo");
    const fs::path downloaded = dir.path() / "b.mp3";
    replaceFile(downloaded, "sound bytes");
    searchFor(QStringLiteral("piano"), {track("a", "One")});

    model->selectSession(std::nullopt);
    QTest::mouseClick(useButton(0), Qt::LeftButton);
    EXPECT_TRUE(search.downloads.empty());  // without a recording "Use" does nothing
    EXPECT_FALSE(useButton(0)->isBusy());

    model->selectSession(first);
    QTest::mouseClick(useButton(0), Qt::LeftButton);
    ASSERT_EQ(search.downloads.size(), 1u);
    model->selectSession(second);
    search.downloads[0](downloaded, nullptr);
    EXPECT_EQ(note(), QStringLiteral("Download failed — try another track"));
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(useButton(0)->isEnabled());
    for (const fs::path& bundle : {first, second}) {
        EXPECT_FALSE(fs::exists(bundle / "music.m4a")) << bundle;
        EXPECT_FALSE(fs::exists(bundle / "music-credit.txt")) << bundle;
    }
    EXPECT_FALSE(model->status().toast());
}

TEST_F(MusicSearchSheetTest, OnePreviewPlaysAtATimeAndClosingStopsIt) {
    searchFor(QStringLiteral("piano"), {track("a", "One"), track("b", "Two")});
    QTest::mouseClick(previewButton(0), Qt::LeftButton);
    QTest::mouseClick(previewButton(1), Qt::LeftButton);
    ASSERT_EQ(players.plays().size(), 2u);
    EXPECT_EQ(players.plays()[0].url, "https://cdn.example/a.mp3");
    EXPECT_TRUE(players.plays()[0].stopped);
    EXPECT_FALSE(players.plays()[1].stopped);
    // Its own stop symbol stops it.
    QTest::mouseClick(previewButton(1), Qt::LeftButton);
    EXPECT_EQ(players.playing(), 0);
    EXPECT_EQ(players.plays().size(), 2u);

    QTest::mouseClick(previewButton(0), Qt::LeftButton);
    ASSERT_EQ(players.playing(), 1);
    QTest::keyClick(queryField(), Qt::Key_Escape);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(players.playing(), 0);
}

// Answers that come once the sheet is closed, or gone, change nothing and reach nothing.
TEST_F(MusicSearchSheetTest, LateAnswersAreDropped) {
    const fs::path downloaded = dir.path() / "b.mp3";
    replaceFile(downloaded, "sound bytes");
    searchFor(QStringLiteral("piano"), {track("a", "One")});
    QTest::mouseClick(useButton(0), Qt::LeftButton);
    queryField()->setText(QStringLiteral("drums"));
    QTest::keyClick(queryField(), Qt::Key_Return);
    ASSERT_EQ(search.searches.size(), 2u);
    ASSERT_EQ(search.downloads.size(), 1u);

    sheet->reject();
    search.searches[1]({}, nullptr);
    search.downloads[0](downloaded, nullptr);
    EXPECT_EQ(rows().size(), 1u);
    EXPECT_FALSE(note());
    EXPECT_FALSE(fs::exists(first / "music.m4a"));

    // Shown again, it waits for nothing from before.
    sheet->show();
    EXPECT_TRUE(useButton(0)->isEnabled());
    queryField()->setText(QStringLiteral("jazz"));
    QTest::keyClick(queryField(), Qt::Key_Return);
    ASSERT_EQ(search.searches.size(), 3u);
    sheet.reset();
    search.searches[2]({}, failure());
    EXPECT_FALSE(model->status().toast());
}

TEST_F(MusicSearchSheetTest, RowsShowTitleAndDetails) {
    OnlineTrack bare;
    bare.id = QStringLiteral("bare");
    bare.url = QStringLiteral("https://cdn.example/bare.mp3");
    bare.license = QStringLiteral("cc0");
    OnlineTrack full = track("full", "<b>Tune</b>");
    full.duration = 185'000;
    const struct {
        OnlineTrack track;
        QString title;
        QString details;
    } cases[] = {{bare, QStringLiteral("Untitled"), QStringLiteral("Unknown ·  · CC CC0")},
                 {full, QStringLiteral("<b>Tune</b>"), QStringLiteral("Ann · 3:05 · CC BY 4.0")}};
    std::vector<OnlineTrack> tracks;
    for (const auto& c : cases) tracks.push_back(c.track);
    searchFor(QStringLiteral("piano"), tracks);
    ASSERT_EQ(rows().size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        auto* title = in<QLabel>(rows()[i], "title");
        EXPECT_EQ(title->text(), cases[i].title);
        EXPECT_EQ(title->textFormat(), Qt::PlainText);
        EXPECT_EQ(in<QLabel>(rows()[i], "details")->text(), cases[i].details);
    }
}

}  // namespace
}  // namespace mirvo::app
