#include "app/music/MusicSearch.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/music/tests/LoopbackHttpServer.h"
#include "core/Error.h"
#include "core/FileIO.h"
#include "core/tests/ScopedEnv.h"
#include "core/tests/TempDir.h"
#include "platform/tests/RunawayHttpServer.h"
#include "platform/tests/WavWriter.h"

namespace mirvo::app {
namespace {

namespace fs = std::filesystem;
using mirvo::testing::LoopbackHttpServer;

const QString kHost = QStringLiteral("mirvo.test");
const QByteArray kEmptyAnswer = R"({"results": []})";

// A fifth of a second of a quiet tone as a WAV file's bytes; with `frames` 0, a WAV of no sound.
QByteArray toneBytes(const fs::path& scratch, std::size_t frames = 8820) {
    std::vector<float> samples(frames);
    for (std::size_t i = 0; i < frames; ++i)
        samples[i] = 0.25f * static_cast<float>(std::sin(0.06 * static_cast<double>(i)));
    mirvo::testing::writeWav16(scratch, samples, 1, 44100);
    const std::string bytes = readFile(scratch);
    fs::remove(scratch);
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::vector<fs::path> filesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) files.push_back(entry.path());
    return files;
}

struct SearchAnswer {
    std::vector<OnlineTrack> tracks;
    std::exception_ptr error;
};
struct DownloadAnswer {
    fs::path file;
    std::exception_ptr error;
};

// The code of a mirvo::Error, -1 for any other error, 0 for none.
int errorCode(const std::exception_ptr& error) {
    if (!error) return 0;
    try {
        std::rethrow_exception(error);
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "download failed");
        return e.code();
    } catch (...) {
        return -1;
    }
}

class MusicSearchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server.listening());
        audio = toneBytes(dir.path() / "tone.wav");
    }

    MusicSearch::Options options(std::int64_t maxBytes = MusicSearch::kMaxDownloadBytes) const {
        MusicSearch::Options o;
        o.endpoint = QUrl(server.address() + QStringLiteral("/v1/audio/"));
        o.cacheFolder = cache;
        o.webHost = kHost;
        o.allowLoopbackHttp = true;
        o.maxDownloadBytes = maxBytes;
        return o;
    }

    template <class Done>
    static void waitFor(const Done& done) {
        QElapsedTimer waited;
        waited.start();
        while (!done() && waited.elapsed() < 10'000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        ASSERT_TRUE(done()) << "no answer within 10 s";
    }

    SearchAnswer search(MusicSearch& music, const QString& query) {
        std::optional<SearchAnswer> answer;
        music.search(query, [&](std::vector<OnlineTrack> tracks, std::exception_ptr error) {
            answer = SearchAnswer{std::move(tracks), error};
        });
        waitFor([&] { return answer.has_value(); });
        return answer.value_or(SearchAnswer{});
    }

    DownloadAnswer download(MusicSearch& music, const OnlineTrack& track) {
        std::optional<DownloadAnswer> answer;
        music.download(track, [&](fs::path file, std::exception_ptr error) {
            answer = DownloadAnswer{std::move(file), error};
        });
        waitFor([&] { return answer.has_value(); });
        return answer.value_or(DownloadAnswer{});
    }

    OnlineTrack track(const QString& id, const QString& path) const {
        OnlineTrack t;
        t.id = id;
        t.url = server.address() + path;
        t.license = QStringLiteral("by");
        return t;
    }

    mirvo::testing::TempDir dir;
    fs::path cache = dir.path() / "cache" / "Mirvo" / "OnlineMusic";
    LoopbackHttpServer server;
    QByteArray audio;
};

TEST_F(MusicSearchTest, SearchSendsThePathTheQueryInOrderAndTheUserAgent) {
    server.answer("/v1/audio/", {200, kEmptyAnswer});
    const struct {
        QString query;
        QByteArray q;
    } cases[] = {
        {QStringLiteral("calm piano"), "calm%20piano"},
        {QStringLiteral("c++"), "c%2B%2B"},  // a bare "+" would reach the service as a space
        {QString(), ""},                     // still sent, with an empty value
        {QStringLiteral("a&b=c"), "a%26b%3Dc"},
        {QStringLiteral("été"), "%C3%A9t%C3%A9"},
    };
    MusicSearch music(options());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        const SearchAnswer answer = search(music, c.query);
        EXPECT_EQ(errorCode(answer.error), 0);
        ASSERT_FALSE(server.requests().empty());
        const auto& request = server.requests().back();
        EXPECT_EQ(request.target,
                  "/v1/audio/?q=" + c.q + "&category=music&license_type=commercial&page_size=8");
        EXPECT_EQ(request.headers.at("user-agent"), "Mirvo (mirvo.test)");
    }
    EXPECT_EQ(server.requests().size(), std::size(cases));

    MusicSearch::Options withoutHost = options();
    withoutHost.webHost.clear();
    MusicSearch anonymous(withoutHost);
    search(anonymous, QStringLiteral("x"));
    EXPECT_EQ(server.requests().back().headers.at("user-agent"), "Mirvo");
}

TEST_F(MusicSearchTest, SearchDecodesWhateverBodyArrivesWhateverItsStatus) {
    const QByteArray two = R"({"result_count": 2, "results": [
        {"id": "a1", "title": "Calm", "creator": "Ann", "duration": 185000,
         "url": "https://cdn.test/a1.mp3", "license": "by-sa", "license_version": "4.0",
         "foreign_landing_url": "https://src.test/a1", "tags": []},
        {"id": "b2", "title": null, "url": "https://cdn.test/b2.mp3", "license": "cc0"}]})";
    const struct {
        const char* name;
        int status;
        QByteArray body;
        bool fails;
        std::size_t count;
    } cases[] = {
        {"two tracks in order", 200, two, false, 2},
        {"an error answer with no results", 503, kEmptyAnswer, false, 0},
        {"an error page that is not JSON", 502, "<html>Bad gateway</html>", true, 0},
        {"a track without its licence", 200, R"({"results": [{"id": "a", "url": "u"}]})", true, 0},
        {"a duration that is text", 200,
         R"({"results": [{"id": "a", "url": "u", "license": "by", "duration": "3:05"}]})", true, 0},
        {"a fractional duration", 200,
         R"({"results": [{"id": "a", "url": "u", "license": "by", "duration": 1.5}]})", true, 0},
        {"no results at all", 200, R"({"detail": "throttled"})", true, 0},
        {"an id that is a number", 200, R"({"results": [{"id": 7, "url": "u", "license": "by"}]})",
         true, 0},
    };
    MusicSearch music(options());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.answer("/v1/audio/", {c.status, c.body});
        const SearchAnswer answer = search(music, QStringLiteral("calm"));
        EXPECT_EQ(answer.error != nullptr, c.fails);
        EXPECT_EQ(answer.tracks.size(), c.count);
    }

    server.answer("/v1/audio/", {200, two});
    const SearchAnswer answer = search(music, QStringLiteral("calm"));
    ASSERT_EQ(answer.tracks.size(), 2u);
    OnlineTrack first;
    first.id = QStringLiteral("a1");
    first.title = QStringLiteral("Calm");
    first.creator = QStringLiteral("Ann");
    first.duration = 185000;
    first.url = QStringLiteral("https://cdn.test/a1.mp3");
    first.license = QStringLiteral("by-sa");
    first.licenseVersion = QStringLiteral("4.0");
    first.foreignLandingUrl = QStringLiteral("https://src.test/a1");
    EXPECT_EQ(answer.tracks[0], first);
    EXPECT_EQ(answer.tracks[1].id, QStringLiteral("b2"));
    EXPECT_FALSE(answer.tracks[1].title);
    EXPECT_FALSE(answer.tracks[1].duration);
}

TEST_F(MusicSearchTest, ATransportFailureOrAPlainHttpServiceFailsTheSearch) {
    MusicSearch::Options closed = options();
    closed.endpoint = QUrl(LoopbackHttpServer().address() + QStringLiteral("/v1/audio/"));
    MusicSearch unreachable(closed);
    EXPECT_TRUE(search(unreachable, QStringLiteral("calm")).error);

    // Without the tests' allowance only HTTPS leaves the machine.
    server.answer("/v1/audio/", {200, kEmptyAnswer});
    MusicSearch::Options production = options();
    production.allowLoopbackHttp = false;
    MusicSearch strict(production);
    EXPECT_TRUE(search(strict, QStringLiteral("calm")).error);
    server.answer("/song", {200, audio});
    EXPECT_EQ(
        errorCode(download(strict, track(QStringLiteral("a1"), QStringLiteral("/song"))).error),
        MusicSearch::kDownloadFailed);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(MusicSearchTest, ADownloadIsCachedUnderItsIdAndThenServedWithoutARequest) {
    server.answer("/song", {200, audio});
    MusicSearch music(options());
    const DownloadAnswer first = download(music, track(QStringLiteral("a1.x_y-z"), "/song"));
    ASSERT_EQ(errorCode(first.error), 0);
    EXPECT_EQ(first.file, cache / "a1.x_y-z.mp3");
    EXPECT_EQ(readFile(first.file), audio.toStdString());
    EXPECT_EQ(filesIn(cache).size(), 1u) << "no scratch file left";
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].headers.at("user-agent"), "Mirvo (mirvo.test)");

    // The service's address changed meanwhile: the cached file is still the track.
    const DownloadAnswer again = download(music, track(QStringLiteral("a1.x_y-z"), "/gone"));
    EXPECT_EQ(errorCode(again.error), 0);
    EXPECT_EQ(again.file, first.file);
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(MusicSearchTest, ACachedFileThatIsNotSoundIsFetchedAgain) {
    fs::create_directories(cache);
    replaceFile(cache / "a1.mp3", "half a file");
    server.answer("/song", {200, audio});
    MusicSearch music(options());
    const DownloadAnswer answer = download(music, track(QStringLiteral("a1"), "/song"));
    ASSERT_EQ(errorCode(answer.error), 0);
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(readFile(cache / "a1.mp3"), audio.toStdString());
}

TEST_F(MusicSearchTest, ARedirectToHttpsOrTheAllowedLoopbackIsFollowed) {
    server.answer("/moved", {302, {}, (server.address() + QStringLiteral("/song")).toUtf8()});
    server.answer("/song", {200, audio});
    MusicSearch music(options());
    const DownloadAnswer answer = download(music, track(QStringLiteral("a1"), "/moved"));
    ASSERT_EQ(errorCode(answer.error), 0);
    EXPECT_EQ(readFile(answer.file), audio.toStdString());
    EXPECT_EQ(server.requests().size(), 2u);
}

TEST_F(MusicSearchTest, EveryRefusedDownloadFailsWith50AndLeavesTheCacheEmpty) {
    const QByteArray otherHost = "http://localhost:" + QByteArray::number(server.port()) + "/song";
    server.answer("/song", {200, audio});
    server.answer("/missing", {404, "not here"});
    server.answer("/error", {500, audio});
    server.answer("/to-http", {302, {}, otherHost});
    server.answer("/to-file", {302, {}, "file:///etc/passwd"});
    server.answer("/big", {200, audio});
    server.answer("/big-unannounced", {200, audio, {}, false});
    server.answer("/page", {200, "<html>Not audio</html>"});
    server.answer("/silence", {200, toneBytes(dir.path() / "empty.wav", 0)});
    const std::int64_t small = audio.size() - 1;
    const struct {
        const char* name;
        QString id;
        QString url;  // a path on the server, or a whole address
        std::int64_t maxBytes = MusicSearch::kMaxDownloadBytes;
    } cases[] = {
        {"an id with a slash", QStringLiteral("a/b"), QStringLiteral("/song")},
        {"an id that climbs", QStringLiteral(".."), QStringLiteral("/song")},
        {"an id that is the folder", QStringLiteral("."), QStringLiteral("/song")},
        {"a hidden id", QStringLiteral(".a1"), QStringLiteral("/song")},
        {"an empty id", QString(), QStringLiteral("/song")},
        {"an id too long", QString(129, QLatin1Char('a')), QStringLiteral("/song")},
        {"a local file", QStringLiteral("a1"), QStringLiteral("file:///etc/passwd")},
        {"plain http to another host", QStringLiteral("a1"), QString::fromUtf8(otherHost)},
        {"not an address", QStringLiteral("a1"), QStringLiteral("https://")},
        {"a status outside 2xx", QStringLiteral("a1"), QStringLiteral("/missing")},
        {"a server error with a sound body", QStringLiteral("a1"), QStringLiteral("/error")},
        {"a redirect to plain http", QStringLiteral("a1"), QStringLiteral("/to-http")},
        {"a redirect to a local file", QStringLiteral("a1"), QStringLiteral("/to-file")},
        {"an announced body past the limit", QStringLiteral("a1"), QStringLiteral("/big"), small},
        {"a streamed body past the limit", QStringLiteral("a1"), QStringLiteral("/big-unannounced"),
         small},
        {"a body that is not audio", QStringLiteral("a1"), QStringLiteral("/page")},
        {"a sound file without sound", QStringLiteral("a1"), QStringLiteral("/silence")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MusicSearch music(options(c.maxBytes));
        OnlineTrack t = track(c.id, c.url);
        if (!c.url.startsWith(QLatin1Char('/'))) t.url = c.url;
        const DownloadAnswer answer = download(music, t);
        EXPECT_EQ(errorCode(answer.error), MusicSearch::kDownloadFailed);
        EXPECT_TRUE(answer.file.empty());
        EXPECT_TRUE(filesIn(cache).empty());
    }
    // Nothing was asked of the other host: "localhost" is this server too.
    for (const auto& request : server.requests()) EXPECT_NE(request.target, "/song");
}

// A service that answers without end, with a length past the bound, stops midway or never answers
// fails the search and the download as any failed request does, and nothing of its answer is held:
// the search gives up past its bound, the download keeps to the disk.
TEST_F(MusicSearchTest, AnAnswerPastItsBoundsFailsLikeAnyFailedRequest) {
    using Runaway = mirvo::testing::RunawayHttpServer;
    const struct {
        const char* name;
        Runaway::Manner manner;
    } cases[] = {
        {"endless", Runaway::Manner::endless},
        {"a length past the bound", Runaway::Manner::huge},
        {"stalls midway", Runaway::Manner::stalls},
        {"never answers", Runaway::Manner::never},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Runaway runaway(c.manner, R"({"results": [)");
        const mirvo::testing::PeakMemory memory;
        if (!memory.available()) GTEST_SKIP() << "the kernel does not reset the peak memory";
        MusicSearch::Options o = options();
        o.endpoint = QUrl(QString::fromStdString(runaway.address()) + QStringLiteral("/v1/audio/"));
        o.timeoutMs = 2000;
        MusicSearch music(o);
        const SearchAnswer found = search(music, QStringLiteral("calm"));
        EXPECT_TRUE(found.error);
        EXPECT_TRUE(found.tracks.empty());

        OnlineTrack t = track(QStringLiteral("a1"), QStringLiteral("/song"));
        t.url = QString::fromStdString(runaway.address()) + QStringLiteral("/song");
        const DownloadAnswer fetched = download(music, t);
        EXPECT_TRUE(fetched.error);
        if (c.manner == Runaway::Manner::endless || c.manner == Runaway::Manner::huge) {
            EXPECT_EQ(errorCode(fetched.error), MusicSearch::kDownloadFailed);
        }
        EXPECT_TRUE(fetched.file.empty());
        EXPECT_TRUE(filesIn(cache).empty());
        EXPECT_LT(memory.growth(), 300 << 20);
        EXPECT_EQ(runaway.requests(), 2);
    }
}

TEST_F(MusicSearchTest, TheCacheLivesInTheUsersCacheFolder) {
    const mirvo::testing::ScopedEnv cacheHome{"XDG_CACHE_HOME", (dir.path() / "xdg").string()};
    EXPECT_EQ(MusicSearch::defaultCacheFolder(), dir.path() / "xdg" / "Mirvo" / "OnlineMusic");
}

TEST(OnlineTrack, LicenseTextNamesTheLicenceInCapitalsAndItsVersion) {
    const struct {
        QString license;
        std::optional<QString> version;
        QString text;
    } cases[] = {
        {QStringLiteral("by-sa"), QStringLiteral("4.0"), QStringLiteral("CC BY-SA 4.0")},
        {QStringLiteral("cc0"), std::nullopt, QStringLiteral("CC CC0")},
        {QStringLiteral("by"), QStringLiteral("3.0"), QStringLiteral("CC BY 3.0")},
        {QStringLiteral("pdm"), std::nullopt, QStringLiteral("CC PDM")},
    };
    for (const auto& c : cases) {
        OnlineTrack track;
        track.license = c.license;
        track.licenseVersion = c.version;
        EXPECT_EQ(track.licenseText(), c.text) << c.license.toStdString();
    }
}

TEST(OnlineTrack, CreditQuotesTheTitleNamesTheCreatorLicenceSourceAndTheService) {
    const QString found =
        QStringLiteral("\nFound via Openverse (") + MusicSearch::webDomain() + QLatin1Char(')');
    const struct {
        std::optional<QString> title;
        std::optional<QString> creator;
        std::optional<QString> page;
        QString credit;
    } cases[] = {
        {QStringLiteral("Calm"), QStringLiteral("Ann"), QStringLiteral("https://src.test/a1"),
         QStringLiteral("\"Calm\" by Ann — CC BY 4.0\nSource: https://src.test/a1") + found},
        {std::nullopt, std::nullopt, std::nullopt,
         QStringLiteral("\"Untitled\" — CC BY 4.0") + found},
        {QStringLiteral("Calm"), std::nullopt, QStringLiteral("https://src.test/a1"),
         QStringLiteral("\"Calm\" — CC BY 4.0\nSource: https://src.test/a1") + found},
        {std::nullopt, QStringLiteral("Ann"), std::nullopt,
         QStringLiteral("\"Untitled\" by Ann — CC BY 4.0") + found},
    };
    for (const auto& c : cases) {
        OnlineTrack track;
        track.title = c.title;
        track.creator = c.creator;
        track.foreignLandingUrl = c.page;
        track.license = QStringLiteral("by");
        track.licenseVersion = QStringLiteral("4.0");
        EXPECT_EQ(track.credit(), c.credit);
        EXPECT_FALSE(track.credit().endsWith(QLatin1Char('\n')));
    }
}

}  // namespace
}  // namespace mirvo::app
