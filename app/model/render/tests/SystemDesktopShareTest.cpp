// The desktop's sharing services against stand-ins the test controls: a file manager on a private
// D-Bus session bus, the offscreen platform's clipboard, a mail helper first on PATH, and a URL
// handler in place of the desktop's default applications.
#include "app/model/render/SystemDesktopShare.h"

#include <gtest/gtest.h>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/tests/TempDir.h"

namespace mirvo::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

QString qPath(const fs::path& path) {
    return QFile::decodeName(path.c_str());
}

// Runs the event loop until `done` or a few seconds passed.
bool waitUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!done() && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    return done();
}

// An environment variable set for one test and put back after it.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const std::string& value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_old = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    const char* m_name;
    std::optional<std::string> m_old;
};

// The file manager's object: remembers each ShowItems call and answers it, or refuses it.
class FakeFileManager final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

  public:
    std::vector<QStringList> shown;
    std::vector<QString> startupIds;
    bool refuse = false;

  public slots:
    void ShowItems(const QStringList& uris, const QString& startupId) {
        shown.push_back(uris);
        startupIds.push_back(startupId);
        if (refuse) sendErrorReply(QDBusError::Failed, QStringLiteral("no window"));
    }
};

// Stands in for the desktop's default applications of file URLs.
class OpenedUrls final : public QObject {
    Q_OBJECT

  public:
    std::vector<QUrl> urls;

  public slots:
    void open(const QUrl& url) { urls.push_back(url); }
};

// A session bus of the test's own that starts no services: a real file manager installed on the
// machine must not answer.
class PrivateBus {
  public:
    explicit PrivateBus(const fs::path& folder) {
        const fs::path config = folder / "bus.conf";
        address = QStringLiteral("unix:path=") + qPath(folder / "bus");
        std::ofstream(config)
            << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
               "1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig><type>session</type><listen>"
            << address.toStdString()
            << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
               "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
               "<allow own=\"*\"/></policy></busconfig>\n";
        m_daemon.setProgram(QStringLiteral("dbus-daemon"));
        m_daemon.setArguments({QStringLiteral("--config-file=") + qPath(config),
                               QStringLiteral("--nofork"), QStringLiteral("--nopidfile")});
        m_daemon.start();
        if (!m_daemon.waitForStarted()) {
            why = "dbus-daemon cannot be started (is the dbus package installed?)";
            return;
        }
        if (!waitUntil([&] { return fs::exists(folder / "bus"); }))
            why = "dbus-daemon did not listen: " + m_daemon.readAllStandardError().toStdString();
    }
    ~PrivateBus() {
        for (const QString& name : m_names) QDBusConnection::disconnectFromBus(name);
        m_daemon.terminate();
        m_daemon.waitForFinished();
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // A connection of its own, closed with the bus.
    QDBusConnection connect(const QString& name) {
        m_names.push_back(name);
        return QDBusConnection::connectToBus(address, name);
    }

    QString address;
    std::string why;  // empty when the bus runs

  private:
    QProcess m_daemon;
    std::vector<QString> m_names;
};

// A Qt application on the offscreen platform and a scratch folder with an export in it whose
// name holds what a shell or a URL would read otherwise.
class SystemDesktopShareTest : public ::testing::Test {
  protected:
    SystemDesktopShareTest() {
        std::ofstream(file) << "mp4";
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "open");
    }
    ~SystemDesktopShareTest() override {
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    }

    const mirvo::testing::TempDir dir;
    const fs::path file = dir.path() / "Demo \"take\" it's; $(touch pwned) #1.mp4";
    ScopedEnv platform{"QT_QPA_PLATFORM", "offscreen"};
    int argc = 1;
    char name[16] = "mirvo_app_tests";
    char* argv[1] = {name};
    QGuiApplication app{argc, argv};
    OpenedUrls opened;
    // Goes nowhere: for the services that never ask the file manager.
    QDBusConnection noBus{QStringLiteral("no bus")};
};

// The file manager first, the folder next; a desktop that takes it neither way tells the user
// once, with the file's whole path, so that the file can be found all the same.
TEST_F(SystemDesktopShareTest, ShowInFolderAsksTheFileManagerElseOpensTheFolderElseSaysWhere) {
    PrivateBus bus(dir.path());
    if (!bus.why.empty()) GTEST_SKIP() << bus.why;
    QDBusConnection server = bus.connect(QStringLiteral("file manager"));
    QDBusConnection client = bus.connect(QStringLiteral("client"));
    ASSERT_TRUE(server.isConnected() && client.isConnected());
    FakeFileManager fileManager;
    ASSERT_TRUE(server.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &fileManager,
                                      QDBusConnection::ExportAllSlots));

    const QUrl fileUrl = QUrl::fromLocalFile(qPath(file));
    const QUrl folderUrl = QUrl::fromLocalFile(qPath(dir.path()));
    const struct {
        const char* label;
        bool registered;
        bool refuses;
        bool connected;
        bool opener;  // something on the desktop opens folders
        bool asked;
        bool folderOpened;
    } cases[] = {
        {"the file manager answers", true, false, true, true, true, false},
        {"the file manager refuses", true, true, true, true, true, true},
        {"no file manager on the bus", false, false, true, true, false, true},
        {"no session bus", true, false, false, true, false, true},
        {"refused, and no opener", true, true, true, false, true, false},
        {"no file manager, and no opener", false, false, true, false, false, false},
        {"no session bus, and no opener", true, false, false, false, false, false},
    };
    const QString told = QStringLiteral("no file manager could show ") + qPath(file);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const QString service = QStringLiteral("org.freedesktop.FileManager1");
        if (c.registered)
            ASSERT_TRUE(server.registerService(service));
        else
            server.unregisterService(service);
        fileManager.shown.clear();
        fileManager.refuse = c.refuses;
        opened.urls.clear();
        if (c.opener)
            QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "open");
        else
            QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        const bool neither = !(c.asked && !c.refuses) && !c.folderOpened;
        std::vector<QString> failures;
        {
            SystemDesktopShare share(c.connected ? client : noBus);
            share.setReportFailure([&](const QString& why) { failures.push_back(why); });
            share.showInFolder(file);
            EXPECT_TRUE(waitUntil([&] {
                return !fileManager.shown.empty() == c.asked &&
                       opened.urls.empty() != c.folderOpened && failures.empty() != neither;
            }));
            // The answer to the call has come when the bus answers a later one on that connection.
            client.call(QDBusMessage::createMethodCall(
                QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping")));
            QCoreApplication::processEvents();
        }
        if (c.asked) {
            ASSERT_EQ(fileManager.shown.size(), 1u);
            // One URI, percent-encoded as file managers read them.
            EXPECT_EQ(fileManager.shown[0], QStringList{QString::fromLatin1(fileUrl.toEncoded())});
            EXPECT_TRUE(fileManager.shown[0][0].contains(QStringLiteral("%20")));
            EXPECT_EQ(fileManager.startupIds[0], QString());
        } else {
            EXPECT_TRUE(fileManager.shown.empty());
        }
        EXPECT_EQ(opened.urls, c.folderOpened ? std::vector<QUrl>{folderUrl} : std::vector<QUrl>{});
        EXPECT_EQ(failures, neither ? std::vector<QString>{told} : std::vector<QString>{});
    }
}

TEST_F(SystemDesktopShareTest, CopyPutsTheFileOnTheClipboardAsAFileList) {
    SystemDesktopShare share(noBus);
    share.copyFile(file);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    const QUrl url = QUrl::fromLocalFile(qPath(file));
    EXPECT_TRUE(data->hasFormat(QStringLiteral("text/uri-list")));
    EXPECT_EQ(data->urls(), QList<QUrl>{url});
    EXPECT_EQ(data->data(QStringLiteral("x-special/gnome-copied-files")),
              "copy\n" + url.toEncoded());
}

TEST_F(SystemDesktopShareTest, OpenHandsTheFileUrlToTheDesktop) {
    SystemDesktopShare share(noBus);
    share.openWithDefaultApplication(file);
    EXPECT_EQ(opened.urls, std::vector<QUrl>{QUrl::fromLocalFile(qPath(file))});
}

TEST_F(SystemDesktopShareTest, EmailAttachesThePathAsOneArgumentToTheMailHelperOnPath) {
    const fs::path bin = dir.path() / "bin";
    fs::create_directories(bin);
    const fs::path argvFile = dir.path() / "argv";
    const fs::path mailer = bin / "xdg-email";
    // Writes its arguments, each ended by a NUL, once all are written.
    std::ofstream(mailer) << "#!/bin/sh\nprintf '%s\\0' \"$@\" > '" << argvFile.string()
                          << ".part' && mv '" << argvFile.string() << ".part' '"
                          << argvFile.string() << "'\n";
    fs::permissions(mailer, fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    const ScopedEnv onPath("PATH", bin.string() + ":" + (path ? path : "/usr/bin:/bin"));

    std::vector<QString> failures;
    SystemDesktopShare share(noBus);
    share.setReportFailure([&](const QString& description) { failures.push_back(description); });
    ASSERT_TRUE(share.canEmail());
    share.email(file);
    ASSERT_TRUE(waitUntil([&] { return fs::exists(argvFile); }));

    std::ifstream in(argvFile, std::ios::binary);
    std::vector<std::string> args;
    for (std::string arg; std::getline(in, arg, '\0');) args.push_back(arg);
    EXPECT_EQ(args, (std::vector<std::string>{"--attach", file.string()}));
    EXPECT_FALSE(fs::exists(dir.path() / "pwned"));
    EXPECT_TRUE(failures.empty());
}

TEST_F(SystemDesktopShareTest, WithoutTheMailHelperThereIsNoEmailAndAnAttemptIsReported) {
    const fs::path empty = dir.path() / "empty";
    fs::create_directories(empty);
    const ScopedEnv onPath("PATH", empty.string());
    std::vector<QString> failures;
    SystemDesktopShare share(noBus);
    share.setReportFailure([&](const QString& description) { failures.push_back(description); });
    EXPECT_FALSE(share.canEmail());
    share.email(file);
    EXPECT_EQ(failures, std::vector<QString>{QStringLiteral("xdg-email could not be started")});
}

}  // namespace
}  // namespace mirvo::app

#include "SystemDesktopShareTest.moc"
