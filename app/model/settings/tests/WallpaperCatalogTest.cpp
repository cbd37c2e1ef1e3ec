// The wallpaper catalogue on folders made by the test: what is listed and in which order, the
// desktop picture of each kind of desktop through a stand-in session, and thumbnails.

// Before Qt's headers, whose `signals` keyword clashes with GIO's: the test changes GSettings
// values in-process.
#include <gio/gio.h>

#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <map>
#include <tuple>

#include "app/model/settings/WallpaperCatalog.h"
#include "app/model/system/ProgramRun.h"
#include "app/model/tests/PostedResults.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

using namespace mirvo::app;

namespace {

void writeImage(const QString& path, QSize size, const char* format = "PNG") {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(40, 90, 160));
    ASSERT_TRUE(image.save(path, format)) << path.toStdString();
}

void writeText(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// Environment, files and settings given by the test; counts the questions asked of the desktop
// (settings read) and, when it notifies, hands the finder's change call to the test.
class FakeWallpaperSession final : public DesktopSession {
  public:
    std::map<QString, QString> variables;
    std::map<QString, QByteArray> files;
    // A GSettings value is given as the gsettings tool prints it, under
    // "gsettings get <schema> <key>"; an xfconf property under "xfconf <channel> <property>".
    std::map<QString, QByteArray> commands;
    mutable int runs = 0;
    bool notifies = false;
    mutable std::function<void()> changed;
    mutable Watched watched;

    std::optional<QString> setting(const QString& schema, const QString& key) const override {
        ++runs;
        const auto found = commands.find(QStringLiteral("gsettings get %1 %2").arg(schema, key));
        if (found == commands.end()) return std::nullopt;
        // What GSettings holds: the printed value without its quotes.
        QString value = QString::fromUtf8(found->second).trimmed();
        if (value.size() >= 2 && value.startsWith(QLatin1Char('\'')) &&
            value.endsWith(QLatin1Char('\'')))
            value = value.mid(1, value.size() - 2);
        return value;
    }
    std::optional<QStringList> xfconfProperties(const QString& channel,
                                                const QString& root) const override {
        ++runs;
        const QString prefix = QStringLiteral("xfconf %1 ").arg(channel);
        std::optional<QStringList> names;
        for (const auto& [command, value] : commands) {
            if (!command.startsWith(prefix)) continue;
            const QString name = command.mid(prefix.size());
            if (!names) names.emplace();
            if (name.startsWith(root)) *names << name;
        }
        return names;
    }
    std::optional<QString> xfconfString(const QString& channel,
                                        const QString& property) const override {
        ++runs;
        const auto found = commands.find(QStringLiteral("xfconf %1 %2").arg(channel, property));
        if (found == commands.end()) return std::nullopt;
        return QString::fromUtf8(found->second);
    }
    std::shared_ptr<void> watch(const Watched& what, std::function<void()> call) const override {
        if (!notifies) return nullptr;
        watched = what;
        changed = std::move(call);
        return std::make_shared<int>(0);
    }

    QString environment(const char* name) const override {
        const auto found = variables.find(QString::fromLatin1(name));
        return found == variables.end() ? QString() : found->second;
    }
    std::optional<QByteArray> readFile(const QString& path) const override {
        const auto found = files.find(path);
        if (found == files.end()) return std::nullopt;
        return found->second;
    }
};

struct WallpaperFixture : ::testing::Test {
    QString at(const QString& relative) const { return dir.filePath(relative); }

    int argc = 0;
    QCoreApplication application{argc, nullptr};
    QTemporaryDir dir;
};

using WallpaperCatalogListing = WallpaperFixture;

TEST_F(WallpaperCatalogListing, ListsReadableImagesInNaturalOrderOncePerFile) {
    writeImage(at("bg/Alpha 10.png"), {8, 8});
    writeImage(at("bg/beta.jpg"), {8, 8}, "JPG");
    writeImage(at("bg/Alpha 2.png"), {8, 8});
    writeImage(at("bg/CAPS.JPG"), {8, 8}, "JPG");
    writeImage(at("bg/notes.txt"), {8, 8});            // not an image's name
    writeText(at("bg/broken.png"), "not a picture");   // no image inside
    QDir().mkpath(at("bg/x.jpg"));                     // a folder
    writeImage(at("bg/set/Gamma.png"), {8, 8});        // one level down
    writeImage(at("bg/set/deeper/deep.png"), {8, 8});  // two levels down: not looked at
    // The same picture linked from another folder is listed once, under its first name.
    QFile::link(at("bg/Alpha 2.png"), at("bg/set/zz-link.png"));
    // A package: the image nearest the 400 × 300 screen, named after the package.
    writeImage(at("wp/Next/contents/images/100x75.png"), {100, 75});
    writeImage(at("wp/Next/contents/images/420x310.png"), {420, 310});
    writeImage(at("wp/Next/contents/images/1600x1200.png"), {1600, 1200});
    QDir().mkpath(at("wp/Empty/contents/images"));

    WallpaperCatalog catalog({{at("bg"), at("missing")}, {at("wp")}, QSize(400, 300)}, nullptr);

    std::vector<QString> names;
    for (const auto& wallpaper : catalog.system()) names.push_back(wallpaper.name);
    EXPECT_EQ(names,
              (std::vector<QString>{"Alpha 2", "Alpha 10", "beta", "CAPS", "Gamma", "Next"}));
    ASSERT_EQ(catalog.system().size(), 6u);
    const auto& first = catalog.system().front();
    EXPECT_EQ(first.id, "wallpaper:" + at("bg/Alpha 2.png"));
    EXPECT_EQ(first.path, at("bg/Alpha 2.png"));
    EXPECT_EQ(catalog.system().back().path, at("wp/Next/contents/images/420x310.png"));
}

TEST_F(WallpaperCatalogListing, UnreadableFoldersListNothing) {
    WallpaperCatalog catalog({{at("nothing")}, {at("nothing either")}, QSize(400, 300)}, nullptr);
    EXPECT_TRUE(catalog.system().empty());
    EXPECT_EQ(catalog.desktopImageURL(), std::nullopt);
}

struct DesktopCase {
    const char* label;
    QString desktop;
    std::map<QString, QByteArray> commands;
    std::map<QString, QByteArray> files;  // relative to the home folder
    QString expected;                     // relative to the test folder; empty: none
};

using DesktopPicture = WallpaperFixture;

TEST_F(DesktopPicture, EachDesktopAnswersFromWhereItKeepsThePicture) {
    writeImage(at("light.png"), {8, 8});
    writeImage(at("dark.png"), {8, 8});
    writeImage(at("pkg/Flow/contents/images/640x480.png"), {64, 48});
    writeImage(at("pkg/Flow/contents/images/1920x1080.png"), {192, 108});
    const QByteArray light = QFile::encodeName(at("light.png"));
    const QByteArray dark = QFile::encodeName(at("dark.png"));
    const QByteArray lightUri = "'file://" + light + "'\n";
    const QString gnome = QStringLiteral("gsettings get org.gnome.desktop.background ");
    const QString scheme = QStringLiteral("gsettings get org.gnome.desktop.interface color-scheme");
    const QString xfconf = QStringLiteral("xfconf xfce4-desktop ");
    const QByteArray plasma =
        "[Containments][1]\nplugin=org.kde.panel\nlastScreen=0\n\n"
        "[Containments][2]\nlastScreen=1\nwallpaperplugin=org.kde.image\n\n"
        "[Containments][2][Wallpaper][org.kde.image][General]\nImage=" +
        dark +
        "\n\n"
        "[Containments][3]\nactivityId=a\nlastScreen=0\nwallpaperplugin=org.kde.image\n\n"
        "[Containments][3][Wallpaper][org.kde.color][General]\nColor=0,0,0\n"
        "[Containments][3][Wallpaper][org.kde.image][General]\nImage=file://" +
        light + "\n";

    const std::vector<DesktopCase> cases{
        {"GNOME, light",
         "ubuntu:GNOME",
         {{scheme, "'default'\n"},
          {gnome + "picture-uri", lightUri},
          {gnome + "picture-uri-dark", "'file://" + dark + "'"}},
         {},
         "light.png"},
        {"GNOME, dark",
         "GNOME",
         {{scheme, "'prefer-dark'\n"},
          {gnome + "picture-uri", lightUri},
          {gnome + "picture-uri-dark", "'file://" + dark + "'"}},
         {},
         "dark.png"},
        {"Cinnamon",
         "X-Cinnamon",
         {{"gsettings get org.cinnamon.desktop.background picture-uri", lightUri}},
         {},
         "light.png"},
        {"MATE",
         "MATE",
         {{"gsettings get org.mate.background picture-filename", "'" + dark + "'\n"}},
         {},
         "dark.png"},
        {"Xfce, the primary monitor's",
         "XFCE",
         {{xfconf + "/backdrop/screen0/monitoreDP-1/workspace0/color-style", "0"},
          {xfconf + "/backdrop/screen0/monitorHDMI-1/workspace0/last-image", light},
          {xfconf + "/backdrop/screen0/monitoreDP-1/workspace0/last-image", dark}},
         {},
         "dark.png"},
        {"Xfce, another monitor's when the primary has none",
         "XFCE",
         {{xfconf + "/backdrop/screen0/monitorHDMI-1/workspace0/last-image", light}},
         {},
         "light.png"},
        {"Plasma, the desktop on screen 0",
         "KDE",
         {},
         {{".config/plasma-org.kde.plasma.desktop-appletsrc", plasma}},
         "light.png"},
        {"Plasma, a package",
         "KDE",
         {},
         {{".config/plasma-org.kde.plasma.desktop-appletsrc",
           "[Containments][4][Wallpaper][org.kde.image][General]\nImage=" +
               QFile::encodeName(at("pkg/Flow/")) + "\n"}},
         "pkg/Flow/contents/images/1920x1080.png"},
        {"a window manager with feh",
         "openbox",
         {},
         {{".fehbg", "#!/bin/sh\nfeh --no-fehbg --bg-fill '" + light + "' \n"}},
         "light.png"},
        {"GNOME naming a missing file falls back on feh",
         "GNOME",
         {{scheme, "'default'"}, {gnome + "picture-uri", "'file:///nowhere/gone.png'"}},
         {{".fehbg", "feh --bg-scale '" + dark + "'\n"}},
         "dark.png"},
        {"a picture that is no image",
         "MATE",
         {{"gsettings get org.mate.background picture-filename",
           "'" + QFile::encodeName(at("pkg")) + "'"}},
         {},
         ""},
        {"no desktop and no feh", "", {}, {}, ""},
    };
    for (const DesktopCase& c : cases) {
        SCOPED_TRACE(c.label);
        auto session = std::make_shared<FakeWallpaperSession>();
        session->variables = {{"XDG_CURRENT_DESKTOP", c.desktop}, {"HOME", at("home")}};
        session->commands = c.commands;
        for (const auto& [file, text] : c.files) session->files[at("home/" + file)] = text;
        DesktopPictureFinder finder(session, QStringLiteral("eDP-1"), QSize(1920, 1080));
        const auto expected = c.expected.isEmpty() ? std::nullopt : std::optional(at(c.expected));
        EXPECT_EQ(finder.find(), expected);
    }
}

TEST_F(DesktopPicture, AnswerIsKeptTwoSeconds) {
    writeImage(at("light.png"), {8, 8});
    auto session = std::make_shared<FakeWallpaperSession>();
    session->variables = {{"XDG_CURRENT_DESKTOP", "MATE"}};
    session->commands = {{"gsettings get org.mate.background picture-filename",
                          "'" + QFile::encodeName(at("light.png")) + "'"}};
    auto now = std::chrono::steady_clock::time_point{};
    DesktopPictureFinder finder(session, {}, QSize(1920, 1080), [&now] { return now; });
    EXPECT_EQ(finder.find(), at("light.png"));
    now += std::chrono::milliseconds(1900);
    EXPECT_EQ(finder.find(), at("light.png"));
    EXPECT_EQ(session->runs, 1);
    now += std::chrono::milliseconds(200);
    EXPECT_EQ(finder.find(), at("light.png"));
    EXPECT_EQ(session->runs, 2);
}

// A desktop that tells of its changes keeps its answer until it does; a picture it does not name
// (feh's, Plasma's file) is looked up again after 2 s as before.
TEST_F(DesktopPicture, NotifyingDesktopKeepsTheAnswerUntilItTellsOfAChange) {
    writeImage(at("light.png"), {8, 8});
    writeImage(at("dark.png"), {8, 8});
    const QByteArray light = QFile::encodeName(at("light.png"));
    const QByteArray dark = QFile::encodeName(at("dark.png"));
    const QString xfce = QStringLiteral(
        "xfconf xfce4-desktop /backdrop/screen0/monitorX/"
        "workspace0/last-image");
    const QString mate = QStringLiteral("gsettings get org.mate.background picture-filename");
    struct Case {
        const char* label;
        QString desktop;
        QString key;  // the command whose value changes; empty: the feh file
        DesktopSession::Watched watched;
        bool kept;  // past 2 s without a change
    };
    const std::vector<Case> cases{
        {"MATE", "MATE", mate, {{"org.mate.background"}, {}}, true},
        {"Xfce", "XFCE", xfce, {{}, {"xfce4-desktop"}}, true},
        {"GNOME naming nothing, so feh's",
         "GNOME",
         "",
         {{"org.gnome.desktop.background", "org.gnome.desktop.interface"}, {}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto session = std::make_shared<FakeWallpaperSession>();
        session->notifies = true;
        session->variables = {{"XDG_CURRENT_DESKTOP", c.desktop}, {"HOME", at("home")}};
        const QString feh = at("home/.fehbg");
        auto show = [&](const QByteArray& path) {
            if (c.key.isEmpty())
                session->files[feh] = "feh --bg-fill '" + path + "'\n";
            else
                session->commands[c.key] = path;
        };
        show(light);
        auto now = std::chrono::steady_clock::time_point{};
        DesktopPictureFinder finder(session, {}, QSize(1920, 1080), [&now] { return now; });
        ASSERT_TRUE(session->changed);
        EXPECT_EQ(session->watched.schemas, c.watched.schemas);
        EXPECT_EQ(session->watched.xfconfChannels, c.watched.xfconfChannels);

        EXPECT_EQ(finder.find(), at("light.png"));
        const int asked = session->runs;
        show(dark);
        now += std::chrono::seconds(30);
        EXPECT_EQ(finder.find(), at(c.kept ? "light.png" : "dark.png"));
        EXPECT_EQ(session->runs == asked, c.kept);

        show(light);
        session->changed();
        EXPECT_EQ(finder.find(), at("light.png"));
        EXPECT_GT(session->runs, asked);
    }

    // Plasma's file tells of nothing: nothing is watched.
    auto plasma = std::make_shared<FakeWallpaperSession>();
    plasma->notifies = true;
    plasma->variables = {{"XDG_CURRENT_DESKTOP", "KDE"}};
    DesktopPictureFinder finder(plasma, {}, QSize(1920, 1080));
    EXPECT_FALSE(plasma->changed);
}

// The shared catalogue's finder starts watching after the start: until then it answers as a
// desktop that tells of nothing would, and a change made before the watch began is not missed.
TEST_F(DesktopPicture, AFinderThatWatchesLaterAnswersMeanwhileAndMissesNoChange) {
    writeImage(at("light.png"), {8, 8});
    writeImage(at("dark.png"), {8, 8});
    const QString key = QStringLiteral("gsettings get org.mate.background picture-filename");
    auto session = std::make_shared<FakeWallpaperSession>();
    session->notifies = true;
    session->variables = {{"XDG_CURRENT_DESKTOP", "MATE"}};
    session->commands[key] = QFile::encodeName(at("light.png"));
    auto now = std::chrono::steady_clock::time_point{};
    DesktopPictureFinder finder(
        session, {}, QSize(1920, 1080), [&now] { return now; },
        DesktopPictureFinder::Watching::later);
    EXPECT_FALSE(session->changed);
    EXPECT_EQ(finder.find(), at("light.png"));
    session->commands[key] = QFile::encodeName(at("dark.png"));

    finder.watch();
    ASSERT_TRUE(session->changed);
    EXPECT_EQ(session->watched.schemas, QStringList{"org.mate.background"});
    EXPECT_EQ(finder.find(), at("dark.png"));
    // From now on the answer is kept until the desktop tells of a change.
    const int asked = session->runs;
    now += std::chrono::seconds(30);
    EXPECT_EQ(finder.find(), at("dark.png"));
    EXPECT_EQ(session->runs, asked);
    finder.watch();  // once only
    EXPECT_EQ(finder.find(), at("dark.png"));
    EXPECT_EQ(session->runs, asked);
}

TEST(DesktopPictureSetting, ReadsQuotedUrisAndPaths) {
    EXPECT_EQ(DesktopPictureFinder::pathFromSetting("'file:///a/b%20c.jpg'\n"), "/a/b c.jpg");
    EXPECT_EQ(DesktopPictureFinder::pathFromSetting("'/a/it\\'s.png'"), "/a/it's.png");
    EXPECT_EQ(DesktopPictureFinder::pathFromSetting("''"), std::nullopt);
    EXPECT_EQ(DesktopPictureFinder::pathFromSetting("'relative.png'"), std::nullopt);
}

// Sets environment variables for a test's while.
class ScopedEnvironment {
  public:
    ScopedEnvironment(std::initializer_list<std::pair<const char*, QByteArray>> values) {
        for (const auto& [name, value] : values) {
            m_old.emplace_back(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name))
                                                                     : std::nullopt);
            qputenv(name, value);
        }
    }
    ~ScopedEnvironment() {
        for (const auto& [name, value] : m_old)
            if (value)
                qputenv(name, *value);
            else
                qunsetenv(name);
    }

  private:
    std::vector<std::pair<const char*, std::optional<QByteArray>>> m_old;
};

// libxfconf's cache never frees the names it takes from a change it hears of: what this thread
// allocates meanwhile is no leak of ours.
class LibraryLeaksIgnored {
  public:
#if defined(__SANITIZE_ADDRESS__)
    LibraryLeaksIgnored() {
        __lsan_disable();
    }
    ~LibraryLeaksIgnored() {
        __lsan_enable();
    }
#endif
};

bool glibDispatches() {
    auto* dispatcher = QAbstractEventDispatcher::instance();
    return dispatcher && dispatcher->inherits("QEventDispatcherGlib");
}

// The session of this process reads GSettings in-process, from the schemas installed (here a
// compiled test schema with the memory backend, which tells of changes made in this process), and
// answers none for a schema or key that is not there; a change reaches the finder through the GUI
// thread's GLib main context.
TEST_F(DesktopPicture, SystemSessionReadsSettingsInProcessAndTellsOfTheirChanges) {
    writeImage(at("light.png"), {8, 8});
    writeImage(at("dark.png"), {8, 8});
    const QString schemas = at("schemas");
    QDir().mkpath(schemas);
    writeText(schemas + "/org.mate.background.gschema.xml",
              "<schemalist><schema id=\"org.mate.background\" path=\"/org/mate/background/\">"
              "<key name=\"picture-filename\" type=\"s\"><default>'" +
                  QFile::encodeName(at("light.png")) +
                  "'</default></key>"
                  "<key name=\"picture-options\" type=\"i\"><default>3</default></key>"
                  "</schema></schemalist>");
    const auto compiled = runProgram({"glib-compile-schemas", schemas}, std::chrono::seconds(10));
    if (!compiled || compiled->code != 0) GTEST_SKIP() << "glib-compile-schemas is not installed";
    // GIO reads these once, at its first use of GSettings in this process.
    qputenv("GSETTINGS_SCHEMA_DIR", QFile::encodeName(schemas));
    qputenv("GSETTINGS_BACKEND", "memory");
    const ScopedEnvironment desktop{{"XDG_CURRENT_DESKTOP", "MATE"}};

    auto session = std::make_shared<SystemDesktopSession>();
    const auto now = std::chrono::steady_clock::time_point{};
    DesktopPictureFinder finder(session, {}, QSize(1920, 1080), [now] { return now; });
    EXPECT_EQ(finder.find(), at("light.png"));
    EXPECT_EQ(session->setting("org.mate.background", "picture-filename"),
              QString::fromUtf8(QFile::encodeName(at("light.png"))));
    EXPECT_EQ(session->setting("org.mate.background", "no-such-key"), std::nullopt);
    EXPECT_EQ(session->setting("org.mate.background", "picture-options"), std::nullopt);
    EXPECT_EQ(session->setting("org.no.such.schema", "picture-uri"), std::nullopt);
    EXPECT_EQ(session->watch({{"org.no.such.schema"}, {}}, [] {}), nullptr);

    if (!glibDispatches()) GTEST_SKIP() << "Qt runs without GLib's event dispatcher here";
    GSettings* settings = g_settings_new("org.mate.background");
    g_settings_set_string(settings, "picture-filename",
                          QFile::encodeName(at("dark.png")).constData());
    g_object_unref(settings);
    // The clock stands still: only the change can make the finder look again.
    EXPECT_TRUE(mirvo::testing::waitUntil([&] { return finder.find() == at("dark.png"); }));
}

// Xfce's settings daemon on a session bus of the test's own: the session reads the picture's
// property through libxfconf, and a change made by another program reaches the finder.
TEST_F(DesktopPicture, SystemSessionReadsXfconfAndTellsOfItsChanges) {
    {
        // No bus: no answer, at once.
        const ScopedEnvironment noBus{
            {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + QFile::encodeName(at("no-bus"))}};
        SystemDesktopSession session;
        EXPECT_EQ(session.xfconfProperties("xfce4-desktop", "/backdrop"), std::nullopt);
        EXPECT_EQ(session.xfconfString("xfce4-desktop", "/backdrop"), std::nullopt);
    }
    if (QStandardPaths::findExecutable("dbus-daemon").isEmpty())
        GTEST_SKIP() << "dbus-daemon is not installed";
    if (QStandardPaths::findExecutable("xfconf-query").isEmpty() ||
        !QFile::exists("/usr/share/dbus-1/services/org.xfce.Xfconf.service"))
        GTEST_SKIP() << "xfconfd is not installed (package xfconf)";
    writeImage(at("light.png"), {8, 8});
    writeImage(at("dark.png"), {8, 8});
    // xfconfd is started by the bus and keeps its settings under the bus's XDG_CONFIG_HOME.
    QProcess daemon;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_CONFIG_HOME", at("config"));
    daemon.setProcessEnvironment(environment);
    const QString socket = at("bus");
    daemon.start("dbus-daemon",
                 {"--session", "--nofork", "--nopidfile", "--address=unix:path=" + socket});
    ASSERT_TRUE(daemon.waitForStarted());
    ASSERT_TRUE(mirvo::testing::waitUntil([&] { return QFile::exists(socket); }))
        << daemon.readAllStandardError().toStdString();
    const ScopedEnvironment bus{
        {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + QFile::encodeName(socket)},
        {"XDG_CURRENT_DESKTOP", "XFCE"}};
    const QString property = "/backdrop/screen0/monitorX/workspace0/last-image";
    auto show = [&](const char* picture) {
        const auto set = runProgram({"xfconf-query", "-c", "xfce4-desktop", "-p", property, "-n",
                                     "-t", "string", "-s", at(picture)},
                                    std::chrono::seconds(20));
        return set && set->code == 0;
    };
    ASSERT_TRUE(show("light.png"));

    {
        auto session = std::make_shared<SystemDesktopSession>();
        const auto now = std::chrono::steady_clock::time_point{};
        DesktopPictureFinder finder(session, "eDP-1", QSize(1920, 1080), [now] { return now; });
        EXPECT_EQ(finder.find(), at("light.png"));
        const auto listed = session->xfconfProperties("xfce4-desktop", "/backdrop");
        ASSERT_TRUE(listed);
        EXPECT_TRUE(listed->contains(property));
        EXPECT_EQ(session->xfconfString("xfce4-desktop", "/backdrop/none"), std::nullopt);

        if (glibDispatches()) {
            [[maybe_unused]] const LibraryLeaksIgnored ignored;
            ASSERT_TRUE(show("dark.png"));
            // The clock stands still: only the change can make the finder look again.
            EXPECT_TRUE(mirvo::testing::waitUntil([&] { return finder.find() == at("dark.png"); }));
        }
    }
    daemon.terminate();
    daemon.waitForFinished();
    if (!glibDispatches()) GTEST_SKIP() << "Qt runs without GLib's event dispatcher here";
}

using WallpaperThumbnails = WallpaperFixture;

TEST_F(WallpaperThumbnails, OneCompletionEachAndLargerRequestsDecodeAgain) {
    writeImage(at("wide.png"), {200, 100});
    writeText(at("broken.png"), "not a picture");
    WallpaperCatalog catalog({{}, {}, QSize(400, 300)}, nullptr);
    std::vector<std::pair<QString, std::optional<QSize>>> calls;
    auto ask = [&](const QString& file, int maxPixels) {
        catalog.thumbnail(
            at(file), maxPixels, nullptr, [&calls, file](std::optional<QImage> image) {
                calls.emplace_back(file, image ? std::optional(image->size()) : std::nullopt);
            });
    };

    ask("broken.png", 64);
    ask("wide.png", 64);
    ASSERT_TRUE(mirvo::testing::waitUntil([&] { return calls.size() == 2; }));
    EXPECT_EQ(calls[0], std::pair(QString("broken.png"), std::optional<QSize>()));
    EXPECT_EQ(calls[1], std::pair(QString("wide.png"), std::optional(QSize(64, 32))));

    ask("wide.png", 64);  // kept: answered before the call returns
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[2].second, QSize(64, 32));

    ask("wide.png", 220);   // the kept one is too small
    ask("broken.png", 64);  // a failure is not kept: tried again
    EXPECT_EQ(calls.size(), 3u);
    ASSERT_TRUE(mirvo::testing::waitUntil([&] { return calls.size() == 5; }));
    EXPECT_EQ(calls[3].second, QSize(200, 100));
    EXPECT_EQ(calls[4], std::pair(QString("broken.png"), std::optional<QSize>()));

    ask("wide.png", 64);  // the larger one serves smaller requests at once
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[5].second, QSize(200, 100));

    // Nothing more arrives: the queue is serial, so a last request's answer comes after all.
    ask("broken.png", 32);
    ASSERT_TRUE(mirvo::testing::waitUntil([&] { return calls.size() == 7; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(calls.size(), 7u);
}

// The finishing step runs on the decode thread, for a kept thumbnail too (answered later, not at
// once), and never for a file that is no image.
TEST_F(WallpaperThumbnails, FinishRunsOnTheDecodeThreadForKeptThumbnailsToo) {
    writeImage(at("wide.png"), {200, 100});
    writeText(at("broken.png"), "not a picture");
    WallpaperCatalog catalog({{}, {}, QSize(400, 300)}, nullptr);
    std::atomic<int> finishes = 0;
    std::atomic<int> finishesOnGui = 0;
    using Answer = std::tuple<QString, std::optional<QSize>, QSize>;
    std::vector<Answer> answers;
    auto ask = [&](const QString& file) {
        catalog.thumbnail(
            at(file), 64, nullptr,
            [&](const QImage& image) {
                ++finishes;
                if (QThread::currentThread() == QCoreApplication::instance()->thread())
                    ++finishesOnGui;
                return image.scaled(image.size() / 2);
            },
            [&answers, file](std::optional<QImage> image, QImage finished) {
                answers.emplace_back(file, image ? std::optional(image->size()) : std::nullopt,
                                     finished.isNull() ? QSize() : finished.size());
            });
    };

    ask("wide.png");
    ask("broken.png");
    ASSERT_TRUE(mirvo::testing::waitUntil([&] { return answers.size() == 2; }));
    ask("wide.png");
    EXPECT_EQ(answers.size(), 2u);
    ASSERT_TRUE(mirvo::testing::waitUntil([&] { return answers.size() == 3; }));

    EXPECT_EQ(answers[0], Answer("wide.png", QSize(64, 32), QSize(32, 16)));
    EXPECT_EQ(answers[1], Answer("broken.png", std::nullopt, QSize()));
    EXPECT_EQ(answers[2], Answer("wide.png", QSize(64, 32), QSize(32, 16)));
    EXPECT_EQ(finishes, 2);
    EXPECT_EQ(finishesOnGui, 0);
}

TEST_F(WallpaperThumbnails, NoCompletionOnceTheAskerIsGone) {
    writeImage(at("wide.png"), {200, 100});
    WallpaperCatalog catalog({{}, {}, QSize(400, 300)}, nullptr);
    int called = 0;
    auto asker = std::make_unique<QObject>();
    catalog.thumbnail(at("wide.png"), 64, asker.get(), [&called](auto) { ++called; });
    asker.reset();
    bool last = false;
    catalog.thumbnail(at("wide.png"), 64, nullptr, [&last](auto) { last = true; });
    ASSERT_TRUE(mirvo::testing::waitUntil([&] { return last; }));
    EXPECT_EQ(called, 0);
}

// The shared catalogue outlives the application, and its pictures' decoders (SVG among them) go
// with the application: closing it while pictures still decode must end the process cleanly.
TEST_F(WallpaperThumbnails, ClosingTheApplicationWhileTheSharedCatalogueDecodesEndsCleanly) {
    QString busy = QStringLiteral(
        "<svg xmlns='http://www.w3.org/2000/svg' width='4096' height='4096'><defs>"
        "<radialGradient id='g'><stop offset='0' stop-color='#f80'/>"
        "<stop offset='1' stop-color='#08f'/></radialGradient></defs>");
    for (int i = 0; i < 4000; ++i)
        busy += QStringLiteral("<circle cx='%1' cy='%2' r='%3' fill='url(#g)' opacity='0.5'/>")
                    .arg((i * 37) % 4096)
                    .arg((i * 91) % 4096)
                    .arg(200 + i % 300);
    busy += QStringLiteral("</svg>");
    QStringList pictures;
    for (int i = 0; i < 4; ++i) {
        QFile file(at(QStringLiteral("busy%1.svg").arg(i)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(busy.toUtf8());
        pictures << file.fileName();
    }
    QProcess probe;
    probe.start(QStringLiteral(MIRVO_WALLPAPER_EXIT_PROBE), pictures);
    ASSERT_TRUE(probe.waitForFinished(120'000)) << "the probe did not end";
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit)
        << probe.readAllStandardError().toStdString();
    EXPECT_EQ(probe.exitCode(), 0);
}

}  // namespace
