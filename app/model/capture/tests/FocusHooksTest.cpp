// The hooks folder in a temporary XDG_CONFIG_HOME: which entries it lists, which names run and
// how (a compiled probe writes down its argv[0], its argument count and where its output goes),
// that nothing waits for a hook, and the default hooks against stand-ins for the desktops'
// commands on PATH.
#include "app/model/capture/FocusHooks.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/tests/ScopedEnv.h"
#include "core/tests/TempDir.h"
#include "core/tests/WaitUntil.h"

namespace mirvo::app {
namespace {

namespace fs = std::filesystem;
using mirvo::testing::ScopedEnv;
using mirvo::testing::TempDir;

std::string readText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

void writeFile(const fs::path& file, const std::string& text, fs::perms mode) {
    std::ofstream(file, std::ios::binary) << text;
    fs::permissions(file, mode);
}

class FocusHooksTest : public ::testing::Test {
  protected:
    // The probe's line for a hook started as the folder's `name`.
    std::string started(const std::string& name) const {
        return (folder / name).string() + "|1|/dev/null|/dev/null";
    }
    void probe(const fs::path& file) const {
        fs::copy_file(MIRVO_HOOK_PROBE, file, fs::copy_options::overwrite_existing);
        fs::permissions(file, fs::perms(0755));
    }
    std::vector<std::string> runs() const { return linesOf(readText(log)); }

    TempDir dir;
    const fs::path log = dir.path() / "runs.log";
    const ScopedEnv config{"XDG_CONFIG_HOME", (dir.path() / "config").string()};
    const ScopedEnv probeLog{"MIRVO_HOOK_PROBE_LOG", log.string()};
    const fs::path folder = dir.path() / "config" / "Mirvo" / "hooks";
};

TEST_F(FocusHooksTest, FolderFollowsTheConfigHomeAndFallsBackToHome) {
    const ScopedEnv home{"HOME", "/home/someone"};
    EXPECT_EQ(FocusHooks().folder(), folder);
    struct Case {
        const char* configHome;
        const char* expected;
    };
    const Case cases[] = {{"/elsewhere", "/elsewhere/Mirvo/hooks"},
                          {"", "/home/someone/.config/Mirvo/hooks"},
                          // A relative base is ignored, as the base directory rules say.
                          {"relative/config", "/home/someone/.config/Mirvo/hooks"}};
    for (const Case& c : cases) {
        const ScopedEnv configHome{"XDG_CONFIG_HOME", c.configHome};
        EXPECT_EQ(FocusHooks::defaultFolder(), fs::path(c.expected)) << c.configHome;
    }
    const ScopedEnv noConfigHome{"XDG_CONFIG_HOME", ""};
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(FocusHooks::defaultFolder(), fs::path("/home/someone/.config/Mirvo/hooks"));
}

TEST_F(FocusHooksTest, ListsExecutableFilesAndLinksToThemOnly) {
    EXPECT_TRUE(FocusHooks().installed().empty()) << "no folder yet";
    fs::create_directories(folder / "folder");
    probe(folder / "Mirvo Focus On");
    probe(folder / "Mirvo Focus Off ");  // the trailing space is part of the name
    probe(dir.path() / "elsewhere");
    fs::create_symlink(dir.path() / "elsewhere", folder / "linked");
    writeFile(folder / "plain", "#!/bin/sh\n", fs::perms(0644));
    fs::create_symlink(dir.path() / "gone", folder / "dangling");
    fs::create_symlink(folder / "plain", folder / "link to plain");
    fs::create_symlink(folder / "folder", folder / "link to folder");
    probe(folder / " \t");  // a blank name runs nothing, so it is never offered

    const std::set<std::string> expected = {"Mirvo Focus On", "Mirvo Focus Off ", "linked"};
    EXPECT_EQ(FocusHooks().installed(), expected);
}

TEST_F(FocusHooksTest, RunsOnlyTheMatchingExecutableByItsPathWithNoShell) {
    fs::create_directories(folder / "a");
    for (const char* name : {"Hook", "x", "x; touch pwned", "$(id)", " \t", "sentinel"})
        probe(folder / name);
    probe(folder / "a" / "b");
    probe(dir.path() / "outside");
    writeFile(folder / "plain", "#!/bin/sh\n", fs::perms(0644));
    fs::create_symlink(dir.path() / "outside", folder / "linked");
    fs::create_symlink(dir.path() / "gone", folder / "dangling");
    // An injected command would land in the working directory.
    const fs::path cwd = fs::current_path();
    fs::current_path(dir.path());

    struct Case {
        std::string name;
        bool runs;
    };
    const Case cases[] = {
        {"", false},
        {" \t", false},
        {"a/b", false},
        {".", false},
        {"..", false},
        {"../outside", false},
        {"Hook ", false},  // passed untrimmed: there is no "Hook "
        {std::string("Hook\0x", 6), false},
        {"hook", false},  // names are case-sensitive
        {"plain", false},
        {"dangling", false},
        {"x; touch pwned", true},
        {"$(id)", true},
        {"linked", true},
    };
    FocusHooks hooks;
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        hooks.run(c.name);
        if (c.runs) expected.push_back(started(c.name));
    }
    // The last one run shows that every start before it has happened.
    hooks.run("sentinel");
    expected.push_back(started("sentinel"));
    const bool ended =
        mirvo::testing::waitUntil([&] { return runs().size() >= expected.size(); }, 30);
    fs::current_path(cwd);
    ASSERT_TRUE(ended) << readText(log);

    std::vector<std::string> seen = runs();
    std::sort(seen.begin(), seen.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(seen, expected);
    EXPECT_FALSE(fs::exists(dir.path() / "pwned"));
    EXPECT_FALSE(fs::exists(folder / "pwned"));
}

TEST_F(FocusHooksTest, RunReturnsWhileTheHookIsStillRunning) {
    fs::create_directories(folder);
    const fs::path go = dir.path() / "go";
    const fs::path marker = dir.path() / "marker";
    // Waits for the test to say go, which it can only do once run() has returned; gives up after
    // some seconds so that a run() that waits ends too, and fails.
    writeFile(folder / "slow",
              "#!/bin/sh\ni=0\nwhile [ ! -e '" + go.string() + "' ] && [ $i -lt 300 ]; do\n" +
                  "  sleep 0.1; i=$((i+1))\ndone\n[ -e '" + go.string() + "' ] && echo after >'" +
                  marker.string() + "' || echo gave-up >'" + marker.string() + "'\n",
              fs::perms(0755));
    FocusHooks().run("slow");
    writeFile(go, "", fs::perms(0644));
    ASSERT_TRUE(mirvo::testing::waitUntil(
        [&] { return fs::exists(marker) && fs::file_size(marker) > 0; }, 30));
    EXPECT_EQ(readText(marker), "after\n");
}

TEST_F(FocusHooksTest, DefaultHooksAreWrittenOnceAndNeverOverSomethingThere) {
    FocusHooks hooks;
    writeFile(dir.path() / "mine", "#!/bin/sh\necho mine\n", fs::perms(0700));
    hooks.installDefaults("Mirvo Focus On", "Mirvo Focus Off");
    EXPECT_EQ(hooks.installed(), (std::set<std::string>{"Mirvo Focus On", "Mirvo Focus Off"}));
    for (const char* name : {"Mirvo Focus On", "Mirvo Focus Off"})
        EXPECT_EQ(fs::status(folder / name).permissions(), fs::perms(0755)) << name;
    EXPECT_EQ(readText(folder / "Mirvo Focus On"), FocusHooks::defaultHook(true));
    EXPECT_EQ(readText(folder / "Mirvo Focus Off"), FocusHooks::defaultHook(false));

    // Taken names keep what they hold, a dangling link included; names that cannot be hooks
    // write nothing.
    writeFile(folder / "Mirvo Focus On", "#!/bin/sh\necho mine\n", fs::perms(0700));
    fs::create_symlink(dir.path() / "gone", folder / "Dangling");
    hooks.installDefaults("Mirvo Focus On", "Dangling");
    hooks.installDefaults("../escaped", " ");
    EXPECT_EQ(readText(folder / "Mirvo Focus On"), "#!/bin/sh\necho mine\n");
    EXPECT_FALSE(fs::exists(dir.path() / "gone"));
    EXPECT_FALSE(fs::exists(folder.parent_path() / "escaped"));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 3);
}

TEST_F(FocusHooksTest, DefaultHooksSetEachDesktopAndTurnItBack) {
    FocusHooks hooks;
    hooks.installDefaults("on", "off");
    // Stand-ins that write down their arguments and fail, as a desktop that is not running does.
    const fs::path bin = dir.path() / "bin";
    fs::create_directories(bin);
    const fs::path calls = dir.path() / "calls.log";
    for (const char* tool : {"gsettings", "xfconf-query", "dunstctl"})
        writeFile(bin / tool,
                  std::string("#!/bin/sh\nprintf '%s\\n' \"") + tool + " $*\" >>'" +
                      calls.string() + "'\nexit 3\n",
                  fs::perms(0755));
    const fs::path empty = dir.path() / "empty";
    fs::create_directories(empty);

    struct Case {
        const char* hook;
        fs::path path;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"on",
         bin,
         {"gsettings set org.gnome.desktop.notifications show-banners false",
          "xfconf-query -c xfce4-notifyd -p /do-not-disturb -n -t bool -s true",
          "dunstctl set-paused true"}},
        {"off",
         bin,
         {"gsettings set org.gnome.desktop.notifications show-banners true",
          "xfconf-query -c xfce4-notifyd -p /do-not-disturb -n -t bool -s false",
          "dunstctl set-paused false"}},
        {"on", empty, {}},
        {"off", empty, {}},
    };
    for (const Case& c : cases) {
        fs::remove(calls);
        QProcess hook;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PATH"), QString::fromStdString(c.path.string()));
        hook.setProcessEnvironment(env);
        hook.start(QString::fromStdString((folder / c.hook).string()), {});
        ASSERT_TRUE(hook.waitForFinished(30000)) << c.hook;
        EXPECT_EQ(hook.exitStatus(), QProcess::NormalExit) << c.hook;
        EXPECT_EQ(hook.exitCode(), 0) << c.hook << " with PATH " << c.path;
        EXPECT_EQ(linesOf(readText(calls)), c.calls) << c.hook << " with PATH " << c.path;
    }
}

}  // namespace
}  // namespace mirvo::app
