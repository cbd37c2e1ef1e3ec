// The update check on the model, against a loopback HTTP server standing in for the web host.
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QSettings>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/model/AppModel.h"
#include "app/model/system/NetworkUpdateCheck.h"
#include "app/model/tests/FakeClock.h"
#include "core/FileIO.h"
#include "core/Json.h"
#include "core/tests/TempDir.h"
#include "intelligence/tests/FakeModelServer.h"
#include "platform/FakePermissionProbe.h"
#include "platform/tests/RunawayHttpServer.h"

namespace mirvo::app {
namespace {

namespace fs = std::filesystem;
using mirvo::testing::FakeModelServer;

constexpr double kDay = 86'400;
const QString kHost = QStringLiteral("mirvo.test");
const QString kFailed = QStringLiteral("Update check failed — try again later");

// Records each alert and answers with the button the test chose ("Later" unless told).
struct RecordingAlerts final : AlertService {
    explicit RecordingAlerts(std::vector<Alert>& alerts, int& answer)
        : alerts(alerts), answer(answer) {}
    int runAlert(const Alert& alert) override {
        alerts.push_back(alert);
        return answer;
    }
    void activateApplication() override {}
    std::vector<Alert>& alerts;
    int& answer;
};

// The real check, counting the fetches that have answered and keeping the browser shut.
struct CountingUpdateCheck final : NetworkUpdateCheck {
    CountingUpdateCheck(Clock& clock, BuildInfo build, QUrl versionFile, int& answered,
                        std::vector<QUrl>& opened)
        : NetworkUpdateCheck(clock, std::move(build), std::move(versionFile)),
          answered(answered),
          opened(opened) {}
    void fetchVersionFile(std::function<void(std::optional<QByteArray>)> done) override {
        NetworkUpdateCheck::fetchVersionFile(
            [this, done = std::move(done)](std::optional<QByteArray> body) {
                ++answered;
                done(std::move(body));
            });
    }
    void openUrl(const QUrl& url) override { opened.push_back(url); }
    int& answered;
    std::vector<QUrl>& opened;
};

class UpdateCheckerTest : public ::testing::Test {
  protected:
    UpdateCheckerTest() {
        if (const char* old = std::getenv("XDG_DATA_HOME")) oldDataHome = old;
        ::setenv("XDG_DATA_HOME", (dir.path() / "data").c_str(), 1);
    }
    ~UpdateCheckerTest() override {
        model.reset();
        if (oldDataHome)
            ::setenv("XDG_DATA_HOME", oldDataHome->c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
    }

    // Starts a model running `version` with the weekly check as given; the version file comes
    // from the loopback server unless `versionFile` names another address.
    AppModel& start(const QString& version, bool weekly = false, QString webHost = kHost,
                    std::optional<QUrl> versionFile = std::nullopt) {
        model.reset();
        AppSettings settings;
        settings.autoCheckUpdates = weekly;
        fs::create_directories(AppSettings::fileURL().parent_path());
        replaceFile(AppSettings::fileURL(), json::encode(settings));
        const QUrl file =
            versionFile.value_or(QUrl(QString::fromStdString(server.address() + "/version.json")));
        model = std::make_unique<AppModel>(
            AppServices{clock, writer, std::make_unique<UserDefaults>(defaultsFile), nullptr,
                        nullptr,
                        std::make_unique<CountingUpdateCheck>(
                            clock, BuildInfo{version, QStringLiteral("7"), webHost, {}}, file,
                            answered, opened),
                        std::make_unique<RecordingAlerts>(alerts, answer),
                        std::make_unique<platform::FakePermissionProbe>()},
            dir.path() / "sessions");
        return *model;
    }

    void serve(const std::string& body, int status = 200) {
        server.answer("/version.json", {status, body});
    }

    // Runs the event loop until every fetch started so far has answered (30 s at most: a loaded
    // machine under the sanitizers reads a bounded answer slowly; a passing run returns at once).
    void waitForAnswers(int expected) {
        QElapsedTimer waited;
        waited.start();
        while (answered < expected && waited.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        ASSERT_EQ(answered, expected);
    }

    std::optional<QString> lastCheck() const {
        const QVariant value =
            QSettings(defaultsFile, QSettings::IniFormat).value(UpdateChecker::kLastUpdateCheck);
        return value.isValid() ? std::optional(value.toString()) : std::nullopt;
    }
    void setLastCheck(const QString& value) {
        QSettings(defaultsFile, QSettings::IniFormat)
            .setValue(UpdateChecker::kLastUpdateCheck, value);
    }
    QString dateAgo(double seconds) const {
        return QDateTime::fromMSecsSinceEpoch(qint64((clock.date() - seconds) * 1000), Qt::UTC)
            .toString(Qt::ISODateWithMs);
    }

    int argc = 0;
    QCoreApplication application{argc, nullptr};
    std::optional<std::string> oldDataHome;
    const mirvo::testing::TempDir dir;
    const QString defaultsFile = QString::fromStdString((dir.path() / "Mirvo.conf").string());
    app::testing::FakeClock clock;
    FileWriter writer;
    FakeModelServer server;
    int answered = 0;
    std::vector<QUrl> opened;
    std::vector<Alert> alerts;
    int answer = 1;
    std::unique_ptr<AppModel> model;
};

TEST_F(UpdateCheckerTest, ChecksAtLaunchOnlyWhenOnAndOverAWeekSinceTheLastCheck) {
    struct Case {
        const char* name;
        bool weekly;
        std::optional<QString> last;  // none: never checked
        bool checks;
    };
    const Case cases[] = {
        {"off, never checked", false, std::nullopt, false},
        {"off, 8 days ago", false, dateAgo(8 * kDay), false},
        {"never checked", true, std::nullopt, true},
        {"6 days 23 hours ago", true, dateAgo(6 * kDay + 23 * 3600), false},
        {"exactly 7 days ago", true, dateAgo(7 * kDay), false},
        {"7 days and a second ago", true, dateAgo(7 * kDay + 1), true},
        {"8 days ago", true, dateAgo(8 * kDay), true},
        {"a date that does not read", true, QStringLiteral("last Tuesday"), true},
        {"a date to come (the clock was set back)", true, dateAgo(-kDay), false},
    };
    serve(R"({"version": "1.10", "url": "https://mirvo.test/d"})");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QSettings(defaultsFile, QSettings::IniFormat).clear();
        if (c.last) setLastCheck(*c.last);
        const std::size_t requestsBefore = server.requests().size();
        const int answeredBefore = answered;
        AppModel& m = start(QStringLiteral("1.10"), c.weekly);
        if (c.checks) {
            waitForAnswers(answeredBefore + 1);
            ASSERT_EQ(server.requests().size(), requestsBefore + 1);
            EXPECT_EQ(server.requests().back().path, "/version.json");
            EXPECT_EQ(lastCheck(), dateAgo(0));
        } else {
            QCoreApplication::processEvents();
            EXPECT_EQ(answered, answeredBefore);
            EXPECT_EQ(server.requests().size(), requestsBefore);
            EXPECT_EQ(lastCheck(), c.last);
        }
        // Up to date: a check at launch says nothing.
        EXPECT_FALSE(m.status().toast());
        EXPECT_TRUE(alerts.empty());
    }
}

TEST_F(UpdateCheckerTest, SaysWhatTheCheckFound) {
    const std::string newer = R"({"version": "1.10", "url": "https://mirvo.test/Mirvo-1.10"})";
    struct Case {
        const char* name;
        const char* running;
        std::string body;
        int status;
        std::optional<QString> toast;
        std::optional<Alert> alert;
    };
    const Alert offer{QStringLiteral("Mirvo 1.10 is available"),
                      QStringLiteral("You have 1.9. The download is available from mirvo.test."),
                      {QStringLiteral("Download"), QStringLiteral("Later")}};
    const Case cases[] = {
        {"up to date", "1.10", newer, 200, QStringLiteral("Mirvo 1.10 is up to date"), {}},
        {"newer", "1.9", newer, 200, {}, offer},
        {"newer, under an error status", "1.9", newer, 503, {}, offer},
        {"no version in the build",
         "",
         R"({"version": "0.0.1", "url": "https://mirvo.test/d"})",
         200,
         {},
         Alert{QStringLiteral("Mirvo 0.0.1 is available"),
               QStringLiteral("You have 0. The download is available from mirvo.test."),
               {QStringLiteral("Download"), QStringLiteral("Later")}}},
        {"foreign host",
         "1.9",
         R"({"version": "1.10", "url": "https://elsewhere.test/d"})",
         200,
         QStringLiteral("Mirvo 1.9 is up to date"),
         {}},
        {"http address",
         "1.9",
         R"({"version": "1.10", "url": "http://mirvo.test/d"})",
         200,
         QStringLiteral("Mirvo 1.9 is up to date"),
         {}},
        {"error page", "1.9", "<html><body>Internal Server Error</body></html>", 500, kFailed, {}},
        {"a record without its url", "1.9", R"({"version": "1.10"})", 200, kFailed, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        serve(c.body, c.status);
        alerts.clear();
        AppModel& m = start(QString::fromUtf8(c.running));
        m.updateChecker().checkForUpdates(false);
        waitForAnswers(answered + 1);
        EXPECT_EQ(m.status().toast(), c.toast);
        EXPECT_EQ(alerts.size(), c.alert ? 1u : 0u);
        if (c.alert && !alerts.empty()) {
            EXPECT_EQ(alerts.front(), *c.alert);
        }
        EXPECT_TRUE(opened.empty()) << "Later opens nothing";
    }
}

TEST_F(UpdateCheckerTest, DownloadOpensTheAddressAlsoFromACheckAtLaunch) {
    serve(R"({"version": "2.0", "url": "https://mirvo.test/Mirvo-2.0.tar.xz"})");
    answer = 0;
    AppModel& m = start(QStringLiteral("1.9"), true);
    waitForAnswers(1);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(opened,
              std::vector<QUrl>{QUrl(QStringLiteral("https://mirvo.test/Mirvo-2.0.tar.xz"))});
    EXPECT_FALSE(m.status().toast());
}

TEST_F(UpdateCheckerTest, ASilentCheckThatFailsSaysNothing) {
    serve("Bad Gateway", 502);
    AppModel& m = start(QStringLiteral("1.9"));
    m.updateChecker().checkForUpdates(true);
    waitForAnswers(1);
    EXPECT_FALSE(m.status().toast());
    EXPECT_TRUE(alerts.empty());
}

TEST_F(UpdateCheckerTest, AnUnreachableHostFails) {
    AppModel& m = start(QStringLiteral("1.9"), false, kHost,
                        QUrl(QString::fromStdString(FakeModelServer::closedAddress()) +
                             QStringLiteral("/version.json")));
    m.updateChecker().checkForUpdates(false);
    waitForAnswers(1);
    EXPECT_EQ(m.status().toast(), kFailed);
}

TEST_F(UpdateCheckerTest, GivesUpAfterSixtySeconds) {
    server.answer("/version.json", {200, "", true});
    AppModel& m = start(QStringLiteral("1.9"));
    m.updateChecker().checkForUpdates(false);
    QElapsedTimer waited;
    waited.start();
    while (server.requests().empty() && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    ASSERT_EQ(server.requests().size(), 1u);
    clock.advance(NetworkUpdateCheck::kTimeout - 0.1);
    QCoreApplication::processEvents();
    EXPECT_EQ(answered, 0);
    EXPECT_FALSE(m.status().toast());
    clock.advance(0.1);
    waitForAnswers(1);
    EXPECT_EQ(m.status().toast(), kFailed);
}

// A web host that answers without end, with a length past the bound, stops midway or never answers
// fails the check as any failed fetch does, and nothing past the bound is held: the silence ends
// a stalled answer long before the whole time-out.
TEST_F(UpdateCheckerTest, AnAnswerPastItsBoundsFails) {
    using Runaway = mirvo::testing::RunawayHttpServer;
    const struct {
        const char* name;
        Runaway::Manner manner;
        double clockWait;  // seconds on the clock until the check gives up
    } cases[] = {
        {"endless", Runaway::Manner::endless, 0},
        {"a length past the bound", Runaway::Manner::huge, 0},
        {"stalls midway", Runaway::Manner::stalls, NetworkUpdateCheck::kSilence},
        {"never answers", Runaway::Manner::never, NetworkUpdateCheck::kTimeout},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Runaway runaway(c.manner, R"({"version": "2.0", "url": ")");
        const mirvo::testing::PeakMemory memory;
        if (!memory.available()) GTEST_SKIP() << "the kernel does not reset the peak memory";
        AppModel& m = start(
            QStringLiteral("1.9"), false, kHost,
            QUrl(QString::fromStdString(runaway.address()) + QStringLiteral("/version.json")));
        const int before = answered;
        const std::size_t timers = clock.pendingCount();
        m.updateChecker().checkForUpdates(false);
        if (c.clockWait > 0) {
            QElapsedTimer waited;
            waited.start();
            // The silence starts with the answer's first byte.
            const std::size_t armed = timers + (c.manner == Runaway::Manner::stalls ? 2 : 1);
            while ((runaway.requests() < 1 || clock.pendingCount() < armed) &&
                   waited.elapsed() < 30000)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            ASSERT_EQ(clock.pendingCount(), armed);
            // The head and the first piece may come in separate reads, each of which starts the
            // silence anew: the clock moves once the client has read what the server sent.
            auto scheduled = clock.scheduledCount();
            QElapsedTimer quiet;
            quiet.start();
            while (quiet.elapsed() < 500 && waited.elapsed() < 30000) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
                if (clock.scheduledCount() != scheduled) {
                    scheduled = clock.scheduledCount();
                    quiet.restart();
                }
            }
            clock.advance(c.clockWait - 0.1);
            QCoreApplication::processEvents();
            EXPECT_EQ(answered, before);
            clock.advance(0.1);
        }
        waitForAnswers(before + 1);
        EXPECT_EQ(m.status().toast(), kFailed);
        EXPECT_TRUE(alerts.empty());
        EXPECT_LT(memory.growth(), 300 << 20);
    }
}

TEST_F(UpdateCheckerTest, WithoutAWebHostFailsAtOnceWithoutTheNetwork) {
    AppModel& m = start(QStringLiteral("1.9"), false, QString());
    m.updateChecker().checkForUpdates(false);
    clock.runPending();
    EXPECT_EQ(answered, 1);
    EXPECT_EQ(m.status().toast(), kFailed);
    QCoreApplication::processEvents();
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(UpdateCheckerTest, ACheckOnRequestRestartsTheWeekEvenWhenItFails) {
    setLastCheck(dateAgo(30 * kDay));
    AppModel& m = start(QStringLiteral("1.9"), false, QString());
    m.updateChecker().checkForUpdates(false);
    EXPECT_EQ(lastCheck(), dateAgo(0)) << "stored before the fetch";
    clock.runPending();
    EXPECT_EQ(m.status().toast(), kFailed);
    clock.advance(6 * kDay);
    start(QStringLiteral("1.9"), true, QString());
    clock.runPending();
    EXPECT_EQ(answered, 1) << "not due six days later";
}

TEST_F(UpdateCheckerTest, AppVersionShowsDevAndTheBuildNumber) {
    EXPECT_EQ(start(QString()).updateChecker().appVersion(), QStringLiteral("dev (7)"));
    EXPECT_EQ(start(QStringLiteral("1.4.2")).updateChecker().appVersion(),
              QStringLiteral("1.4.2 (7)"));
}

}  // namespace
}  // namespace mirvo::app
