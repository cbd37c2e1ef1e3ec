// Desktop icons against stand-ins for gsettings, gnome-extensions and xfconf-query, alone on PATH:
// each logs its argv and answers from a folder of state files. The processes the backend looks
// for live in a folder laid out as /proc.
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <map>
#include <vector>

#include "app/model/capture/SystemDesktopIcons.h"
#include "app/model/settings/UserDefaults.h"
#include "core/tests/ScopedEnv.h"

namespace mirvo::app {
namespace {

using namespace std::chrono_literals;

// Each logs "name [arg] [arg]…" and finds its tools on the ordinary path only after it started.
const char* const kLogLine =
    "{ printf '%s' \"${0##*/}\"; for a; do printf ' [%s]' \"$a\"; done; echo; } >> \"$HERE/log\"\n"
    "PATH=/usr/bin:/bin\n"
    "state=\"$HERE/state\"\n";

// get/set SCHEMA KEY [VALUE]; a missing state file is a schema that is not installed.
const char* const kGsettings =
    "file=\"$state/$2.$3\"\n"
    "[ -e \"$file\" ] || { echo \"No such schema\" >&2; exit 1; }\n"
    "[ -e \"$state/fail-writes\" ] && [ \"$1\" = set ] && exit 1\n"
    "case \"$1\" in get) cat \"$file\";; set) printf '%s\\n' \"$4\" > \"$file\";; *) exit 1;; "
    "esac\n";

// info/enable/disable UUID; the state file holds ENABLED or DISABLED; a "new-format" file makes
// info answer as GNOME 44 and later do.
const char* const kGnomeExtensions =
    "file=\"$state/extension.$2\"\n"
    "[ -e \"$file\" ] || { echo \"Extension “$2” doesn't exist\" >&2; exit 2; }\n"
    "case \"$1\" in\n"
    "info) echo \"$2\"; echo '  Name: Desktop Icons'\n"
    "  if [ -e \"$state/new-format\" ]; then\n"
    "    if [ \"$(cat \"$file\")\" = ENABLED ]; then echo '  Enabled: Yes'; echo '  State: "
    "ACTIVE';\n"
    "    else echo '  Enabled: No'; echo '  State: INACTIVE'; fi\n"
    "  else echo \"  State: $(cat \"$file\")\"; fi;;\n"
    "enable) echo ENABLED > \"$file\";; disable) echo DISABLED > \"$file\";; *) exit 1;; esac\n";

// -c CHANNEL -p PROPERTY [-n] [-t TYPE] [-s VALUE | -r]
const char* const kXfconfQuery =
    "channel=; property=; create=; value=; reset=\n"
    "while [ $# -gt 0 ]; do case \"$1\" in\n"
    "  -c) channel=$2; shift;; -p) property=$2; shift;; -n) create=1;; -t) shift;;\n"
    "  -s) value=$2; shift;; -r) reset=1;; *) exit 1;; esac; shift; done\n"
    "file=\"$state/xfconf.$channel$(printf '%s' \"$property\" | tr / _)\"\n"
    "if [ -n \"$reset\" ]; then rm -f \"$file\"; exit 0; fi\n"
    "if [ -n \"$value\" ]; then\n"
    "  [ -e \"$state/fail-writes\" ] && exit 1\n"
    "  [ -e \"$file\" ] || [ -n \"$create\" ] || exit 1\n"
    "  printf '%s\\n' \"$value\" > \"$file\"; exit 0; fi\n"
    "[ -e \"$file\" ] || { echo \"Property \\\"$property\\\" does not exist\" >&2; exit 1; }\n"
    "cat \"$file\"\n";

const QString kXfceStyleFile = QStringLiteral("xfconf.xfce4-desktop_desktop-icons_style");

class DesktopIconsFixture : public ::testing::Test {
  protected:
    DesktopIconsFixture() {
        QDir().mkpath(at("bin"));
        QDir().mkpath(at("bin/state"));
        QDir().mkpath(at("proc"));
        tool("gsettings", kGsettings);
        tool("gnome-extensions", kGnomeExtensions);
        tool("xfconf-query", kXfconfQuery);
    }

    QString at(const QString& name) const { return m_dir.filePath(name); }
    void write(const QString& path, const QByteArray& text) const {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    void tool(const QString& name, const char* body) const {
        const QString path = at("bin/" + name);
        write(path, QByteArray("#!/bin/sh\nHERE='") + QFile::encodeName(at("bin")) + "'\n" +
                        kLogLine + body);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    void setState(const QString& name, const QByteArray& value) const {
        write(at("bin/state/" + name), value + "\n");
    }
    // The state file's value; none when it is absent.
    std::optional<QByteArray> state(const QString& name) const {
        QFile file(at("bin/state/" + name));
        if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
        return file.readAll().trimmed();
    }
    void runProcess(int pid, const QByteArray& comm) const {
        const QString folder = at(QStringLiteral("proc/%1").arg(pid));
        QDir().mkpath(folder);
        write(folder + "/comm", comm + "\n");
    }
    // What the tools were asked since the last call.
    std::vector<QString> takeLog() const {
        QFile file(at("bin/log"));
        std::vector<QString> lines;
        if (file.open(QIODevice::ReadOnly))
            for (const QByteArray& line : file.readAll().split('\n'))
                if (!line.isEmpty()) lines.push_back(QString::fromUtf8(line));
        QFile::remove(at("bin/log"));
        return lines;
    }
    std::unique_ptr<SystemDesktopIcons> icons(const QString& desktop) const {
        return std::make_unique<SystemDesktopIcons>(
            SystemDesktopIcons::Options{desktop, at("proc"), 10s},
            std::make_unique<UserDefaults>(at("defaults.ini")));
    }

  private:
    QTemporaryDir m_dir;

  protected:
    // The stand-ins are the only programs found.
    testing::ScopedEnv m_path{"PATH", QFile::encodeName(at("bin")).toStdString()};
};

using DesktopIconsTest = DesktopIconsFixture;

TEST_F(DesktopIconsTest, EachDesktopHidesAndPutsBackExactlyWhatItReplaced) {
    const QString ding = QStringLiteral("ding@rastersoft.com");
    const struct {
        const char* label;
        QString desktop;
        QByteArray process;
        QString file;
        std::optional<QByteArray> initial;  // none: the setting is unset
        QString read, hide, show;
        QByteArray hiddenState;
        bool newFormat = false;
    } cases[] = {
        {"GNOME Shell", "ubuntu:GNOME", "gnome-shell", "extension." + ding, "ENABLED",
         "gnome-extensions [info] [" + ding + "]", "gnome-extensions [disable] [" + ding + "]",
         "gnome-extensions [enable] [" + ding + "]", "DISABLED"},
        {"GNOME Shell 44 and later", "GNOME", "gnome-shell", "extension." + ding, "ENABLED",
         "gnome-extensions [info] [" + ding + "]", "gnome-extensions [disable] [" + ding + "]",
         "gnome-extensions [enable] [" + ding + "]", "DISABLED", true},
        {"Cinnamon", "X-Cinnamon", "nemo-desktop", "org.nemo.desktop.desktop-layout",
         "'true::true'", "gsettings [get] [org.nemo.desktop] [desktop-layout]",
         "gsettings [set] [org.nemo.desktop] [desktop-layout] ['false::false']",
         "gsettings [set] [org.nemo.desktop] [desktop-layout] ['true::true']", "'false::false'"},
        {"MATE", "MATE", "caja", "org.mate.background.show-desktop-icons", "true",
         "gsettings [get] [org.mate.background] [show-desktop-icons]",
         "gsettings [set] [org.mate.background] [show-desktop-icons] [false]",
         "gsettings [set] [org.mate.background] [show-desktop-icons] [true]", "false"},
        {"Xfce, minimized-application icons", "XFCE", "xfdesktop", kXfceStyleFile, "1",
         "xfconf-query [-c] [xfce4-desktop] [-p] [/desktop-icons/style]",
         "xfconf-query [-c] [xfce4-desktop] [-p] [/desktop-icons/style] [-n] [-t] [int] [-s] [0]",
         "xfconf-query [-c] [xfce4-desktop] [-p] [/desktop-icons/style] [-n] [-t] [int] [-s] [1]",
         "0"},
        {"Xfce, style never set", "XFCE", "xfdesktop", kXfceStyleFile, std::nullopt,
         "xfconf-query [-c] [xfce4-desktop] [-p] [/desktop-icons/style]",
         "xfconf-query [-c] [xfce4-desktop] [-p] [/desktop-icons/style] [-n] [-t] [int] [-s] [0]",
         "xfconf-query [-c] [xfce4-desktop] [-p] [/desktop-icons/style] [-r]", "0"},
    };
    int pid = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        QDir(at("proc")).removeRecursively();
        QFile::remove(at("defaults.ini"));
        runProcess(++pid, "bash");
        runProcess(++pid, c.process);
        if (c.initial) setState(c.file, *c.initial);
        if (c.newFormat) setState("new-format", "");

        auto desktop = icons(c.desktop);
        ASSERT_TRUE(desktop->available());
        EXPECT_FALSE(desktop->hidden());
        takeLog();
        desktop->setHidden(false);
        EXPECT_EQ(takeLog(), std::vector{c.read}) << "shown already: nothing written";

        desktop->setHidden(true);
        EXPECT_EQ(takeLog(), (std::vector{c.read, c.hide}));
        EXPECT_EQ(state(c.file), c.hiddenState);
        EXPECT_TRUE(desktop->hidden());
        takeLog();
        desktop->setHidden(true);
        EXPECT_EQ(takeLog(), std::vector{c.read}) << "hidden already: nothing written";

        // A later run of the application puts back what the first one replaced.
        desktop = icons(c.desktop);
        desktop->setHidden(false);
        EXPECT_EQ(takeLog(), (std::vector{c.read, c.read, c.show}));
        EXPECT_EQ(state(c.file), c.initial);
        EXPECT_FALSE(desktop->hidden());
        QDir(at("bin/state")).removeRecursively();
        QDir().mkpath(at("bin/state"));
        takeLog();
    }
}

TEST_F(DesktopIconsTest, ShowingWithNothingKeptTurnsOnTheDesktopsDefault) {
    const struct {
        QString desktop;
        QByteArray process;
        QString file;
        QByteArray hidden, shown;
    } cases[] = {
        {"X-Cinnamon", "nemo-desktop", "org.nemo.desktop.desktop-layout", "'false::false'",
         "'true::false'"},
        {"XFCE", "xfdesktop", kXfceStyleFile, "0", "2"},
    };
    int pid = 200;
    for (const auto& c : cases) {
        runProcess(++pid, c.process);
        setState(c.file, c.hidden);
        auto desktop = icons(c.desktop);
        EXPECT_TRUE(desktop->hidden()) << c.desktop.toStdString();
        desktop->setHidden(false);
        EXPECT_EQ(state(c.file), c.shown) << c.desktop.toStdString();
    }
}

// A write the desktop refuses keeps nothing: a show after the icons were hidden some other way
// turns on the default, not the value of the failed attempt.
TEST_F(DesktopIconsTest, AFailedHideKeepsNothing) {
    runProcess(300, "xfdesktop");
    setState(kXfceStyleFile, "1");
    setState("fail-writes", "");
    auto desktop = icons("XFCE");
    desktop->setHidden(true);
    EXPECT_EQ(state(kXfceStyleFile), "1");
    EXPECT_FALSE(desktop->hidden());

    QFile::remove(at("bin/state/fail-writes"));
    setState(kXfceStyleFile, "0");
    icons("XFCE")->setHidden(false);
    EXPECT_EQ(state(kXfceStyleFile), "2");
}

TEST_F(DesktopIconsTest, NotAvailableWithoutADesktopThatDrawsSwitchableIcons) {
    const struct {
        const char* label;
        QString desktop;
        std::vector<QByteArray> processes;
        bool dingInstalled = true;
    } cases[] = {
        {"KDE Plasma", "KDE", {"plasmashell", "kwin_x11", "xfdesktop"}},
        {"LXQt", "LXQt", {"pcmanfm-qt", "lxqt-panel"}},
        {"bare X with a window manager", "", {"openbox"}},
        {"Xfce without xfdesktop", "XFCE", {"xfwm4", "xfce4-panel"}},
        {"MATE without Caja", "MATE", {"marco"}},
        {"GNOME without the desktop-icons extension", "GNOME", {"gnome-shell"}, false},
        {"GNOME Flashback", "GNOME-Flashback:GNOME", {"gnome-flashback"}},
    };
    setState("org.mate.background.show-desktop-icons", "true");
    setState(kXfceStyleFile, "2");
    int pid = 400;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        QDir(at("proc")).removeRecursively();
        for (const QByteArray& process : c.processes) runProcess(++pid, process);
        // A folder of /proc that is not a process counts for nothing.
        for (const char* decoy : {"self/", "thread-self/"}) QDir().mkpath(at("proc/") + decoy);
        write(at("proc/self/comm"), "xfdesktop\n");
        write(at("proc/thread-self/comm"), "caja\n");
        QFile::remove(at("bin/state/extension.ding@rastersoft.com"));
        if (c.dingInstalled) setState("extension.ding@rastersoft.com", "ENABLED");

        auto desktop = icons(c.desktop);
        EXPECT_FALSE(desktop->available());
        desktop->setHidden(true);
        EXPECT_FALSE(desktop->hidden());
        for (const QString& line : takeLog())
            EXPECT_FALSE(line.contains("[set]") || line.contains("[-s]") ||
                         line.contains("[disable]"))
                << line.toStdString();
    }
    EXPECT_EQ(state(kXfceStyleFile), "2");
    EXPECT_EQ(state("org.mate.background.show-desktop-icons"), "true");
}

// A desktop program started or stopped after Mirvo is seen the next time availability is asked.
TEST_F(DesktopIconsTest, AvailabilityFollowsTheDesktopProgram) {
    setState(kXfceStyleFile, "2");
    auto desktop = icons("XFCE");
    EXPECT_FALSE(desktop->available());
    runProcess(500, "xfdesktop");
    EXPECT_TRUE(desktop->available());
    desktop->setHidden(true);
    EXPECT_EQ(state(kXfceStyleFile), "0");
    QDir(at("proc/500")).removeRecursively();
    EXPECT_FALSE(desktop->available());
}

}  // namespace
}  // namespace mirvo::app
