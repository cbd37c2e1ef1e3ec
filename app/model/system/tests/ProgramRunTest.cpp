// Programs run by argv: output and exit code come back whole, nothing passes through a shell, and
// a program that outlives the limit is left to finish and is reaped, never killed.
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>

#include "app/model/system/ProgramRun.h"
#include "core/tests/WaitUntil.h"

namespace mirvo::app {
namespace {

using namespace std::chrono_literals;

TEST(RunProgram, ReturnsOutputAndExitCodeWithoutAShell) {
    const struct {
        QStringList argv;
        std::optional<int> code;
        QByteArray output;
    } cases[] = {
        {{"printf", "%s|%s", "$(id)", "a b; touch pwned"}, 0, "$(id)|a b; touch pwned"},
        {{"sh", "-c", "echo out; echo err >&2; exit 3"}, 3, "out\n"},
        // More than a pipe holds: read while the program writes.
        {{"head", "-c", "300000", "/dev/zero"}, 0, QByteArray(300000, '\0')},
        {{"sh", "-c", "kill -TERM $$"}, std::nullopt, {}},
        {{"no-such-program-for-mirvo"}, std::nullopt, {}},
        {{}, std::nullopt, {}},
    };
    for (const auto& c : cases) {
        const auto exit = runProgram(c.argv, 10s);
        ASSERT_EQ(exit.has_value(), c.code.has_value()) << c.argv.join(' ').toStdString();
        if (!exit) continue;
        EXPECT_EQ(exit->code, *c.code) << c.argv.join(' ').toStdString();
        EXPECT_EQ(exit->output, c.output) << c.argv.join(' ').toStdString();
    }
    EXPECT_FALSE(QFile::exists(QStringLiteral("pwned")));
}

TEST(RunProgram, AProgramPastTheLimitFinishesAndIsReaped) {
    QTemporaryDir dir;
    const QString go = dir.filePath("go"), done = dir.filePath("done"), pid = dir.filePath("pid");
    // It waits for the test's word, so it is certainly still running when the limit passes.
    const QString script = QStringLiteral(
                               "echo $$ > '%1'; echo partial; while [ ! -e '%2' ]; do sleep 0.02; "
                               "done; echo more; touch '%3'")
                               .arg(pid, go, done);
    EXPECT_EQ(runProgram({"sh", "-c", script}, 200ms), std::nullopt);
    QFile(go).open(QIODevice::WriteOnly);
    ASSERT_TRUE(mirvo::testing::waitUntil([&] { return QFile::exists(done); }, 10))
        << "it was stopped";
    QFile pidFile(pid);
    ASSERT_TRUE(pidFile.open(QIODevice::ReadOnly));
    const QString proc = QStringLiteral("/proc/") + QString::fromUtf8(pidFile.readAll()).trimmed();
    EXPECT_TRUE(mirvo::testing::waitUntil([&] { return !QDir(proc).exists(); }, 10))
        << "left as a zombie: " << proc.toStdString();
}

}  // namespace
}  // namespace mirvo::app
