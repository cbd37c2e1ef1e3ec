// The wallpaper catalogue on folders made by the test: what is listed and in which order, the
// desktop picture of each kind of desktop through a stand-in session, and thumbnails.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <map>
#include <tuple>

#include "app/model/settings/WallpaperCatalog.h"
#include "app/model/system/ProgramRun.h"
#include "app/model/tests/PostedResults.h"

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

// Environment, files, settings and command output given by the test; counts the questions
// asked of the desktop (commands run and settings read).
class FakeWallpaperSession final : public DesktopSession {
  public:
    std::map<QString, QString> variables;
    std::map<QString, QByteArray> files;
    // argv joined by spaces; a setting is given as the gsettings tool prints it, under
    // "gsettings get <schema> <key>".
    std::map<QString, QByteArray> commands;
    mutable int runs = 0;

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

    QString environment(const char* name) const override {
        const auto found = variables.find(QString::fromLatin1(name));
        return found == variables.end() ? QString() : found->second;
    }
    std::optional<QByteArray> readFile(const QString& path) const override {
        const auto found = files.find(path);
        if (found == files.end()) return std::nullopt;
        return found->second;
    }
    std::optional<QByteArray> run(const QStringList& argv) const override {
        ++runs;
        const auto found = commands.find(argv.join(QLatin1Char(' ')));
        if (found == commands.end()) return std::nullopt;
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
    const QString xfconf = QStringLiteral("xfconf-query -c xfce4-desktop ");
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
         {{xfconf + "-l",
           "/backdrop/screen0/monitorHDMI-1/workspace0/last-image\n"
           "/backdrop/screen0/monitoreDP-1/workspace0/color-style\n"
           "/backdrop/screen0/monitoreDP-1/workspace0/last-image\n"},
          {xfconf + "-p /backdrop/screen0/monitorHDMI-1/workspace0/last-image", light + "\n"},
          {xfconf + "-p /backdrop/screen0/monitoreDP-1/workspace0/last-image", dark + "\n"}},
         {},
         "dark.png"},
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

TEST(DesktopPictureSetting, ReadsQuotedUrisAndPaths) {
    EXPECT_EQ(DesktopPictureFinder::pathFromSetting("'file:///a/b%20c.jpg'\n"), "/a/b c.jpg");
    EXPECT_EQ(DesktopPictureFinder::pathFromSetting("'/a/it\\'s.png'"), "/a/it's.png");
    EXPECT_EQ(DesktopPictureFinder::pathFromSetting("''"), std::nullopt);
    EXPECT_EQ(DesktopPictureFinder::pathFromSetting("'relative.png'"), std::nullopt);
}

// The session of this process reads GSettings in-process, from the schemas installed (here a
// compiled test schema with the memory backend, whose values are the schema's defaults), and
// answers none for a schema or key that is not there; it runs programs by name from PATH, without
// a shell, and a program that fails or hangs gives nothing.
TEST_F(DesktopPicture, SystemSessionReadsSettingsInProcessAndRunsProgramsFromPath) {
    writeImage(at("light.png"), {8, 8});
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
    const QString bin = at("bin");
    QDir().mkpath(bin);
    writeText(bin + "/xfconf-query", "#!/bin/sh\nexec sleep 3\n");
    writeText(bin + "/says-hello", "#!/bin/sh\necho hello\n");
    for (const char* script : {"/xfconf-query", "/says-hello"})
        QFile::setPermissions(bin + script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin) + ":" + oldPath);
    const QByteArray oldDesktop = qgetenv("XDG_CURRENT_DESKTOP");
    qputenv("XDG_CURRENT_DESKTOP", "MATE");

    auto session = std::make_shared<SystemDesktopSession>(std::chrono::milliseconds(300));
    EXPECT_EQ(DesktopPictureFinder(session, {}, QSize(1920, 1080)).find(), at("light.png"));
    EXPECT_EQ(session->setting("org.mate.background", "picture-filename"),
              QString::fromUtf8(QFile::encodeName(at("light.png"))));
    EXPECT_EQ(session->setting("org.mate.background", "no-such-key"), std::nullopt);
    EXPECT_EQ(session->setting("org.mate.background", "picture-options"), std::nullopt);
    EXPECT_EQ(session->setting("org.no.such.schema", "picture-uri"), std::nullopt);
    EXPECT_EQ(session->run({"says-hello"}), QByteArray("hello\n"));
    EXPECT_EQ(session->run({"xfconf-query", "-l"}), std::nullopt);
    EXPECT_EQ(session->run({"no-such-program-here"}), std::nullopt);

    qputenv("PATH", oldPath);
    qputenv("XDG_CURRENT_DESKTOP", oldDesktop);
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
