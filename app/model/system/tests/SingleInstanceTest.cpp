#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>

#include "app/model/system/SingleInstance.h"

namespace mirvo::app {
namespace {

// The second process of these tests is this test program again, running the helper below with
// its orders in the environment.
constexpr char kHelperDir[] = "MIRVO_INSTANCE_TEST_DIR";
constexpr char kHelperWait[] = "MIRVO_INSTANCE_TEST_WAIT";

// A later start, run before main when the environment says so: exits 0 when it handed its
// arguments to the first instance, 3 when it took the lock itself, 1 when neither. Told to wait,
// it says "waiting" on its output once it found the lock taken, then waits for it.
const bool laterStartRan = [] {
    const char* dir = std::getenv(kHelperDir);
    if (!dir) return false;
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    SingleInstance instance(QString::fromLocal8Bit(dir));
    if (instance.acquire()) std::_Exit(3);
    if (const char* wait = std::getenv(kHelperWait)) {
        std::fputs("waiting\n", stdout);
        std::fflush(stdout);
        std::_Exit(instance.acquire(std::atoi(wait)) ? 3 : 1);
    }
    std::_Exit(instance.sendToPrimary({"/home/me/Videos/Mirvo/2026-01-02T03-04-05Z.mirvo"}) ? 0
                                                                                            : 1);
}();

struct SingleInstanceTest : ::testing::Test {
    int argc = 0;
    QCoreApplication app{argc, nullptr};
    QTemporaryDir runtime;

    // Starts the helper process and runs the event loop until it ends.
    // `whenWaiting` runs once the helper said it waits.
    int laterStart(std::optional<int> waitMs, const std::function<void()>& whenWaiting = {}) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kHelperDir, runtime.path());
        if (waitMs) env.insert(kHelperWait, QString::number(*waitMs));
        process.setProcessEnvironment(env);
        process.setProgram(QCoreApplication::applicationFilePath());
        process.setArguments({"--gtest_list_tests"});
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start();
        const QDeadlineTimer deadline(20'000);
        QByteArray said;
        while (process.state() != QProcess::NotRunning && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
            process.waitForReadyRead(20);
            said += process.readAllStandardOutput();
            if (whenWaiting && said.contains("waiting\n")) {
                whenWaiting();
                said.clear();
            }
        }
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
};

TEST_F(SingleInstanceTest, LaterStartHandsItsBundleToTheFirstAndEnds) {
    ASSERT_TRUE(runtime.isValid());
    SingleInstance first(runtime.path());
    ASSERT_TRUE(first.acquire());
    EXPECT_TRUE(first.isPrimary());
    // Only this user may hand it anything.
    EXPECT_EQ(QFile::permissions(runtime.filePath("mirvo.socket")),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    QStringList received;
    QObject::connect(&first, &SingleInstance::argumentsReceived,
                     [&](const QStringList& arguments) { received = arguments; });

    EXPECT_EQ(laterStart(std::nullopt), 0);
    EXPECT_EQ(received, QStringList{"/home/me/Videos/Mirvo/2026-01-02T03-04-05Z.mirvo"});

    // Another object of the same user, in this process too, finds the lock taken.
    SingleInstance second(runtime.path());
    EXPECT_FALSE(second.acquire());
    EXPECT_TRUE(second.errorText().isEmpty());
}

TEST_F(SingleInstanceTest, RelaunchedProcessWaitsForTheLockToBeLetGo) {
    ASSERT_TRUE(runtime.isValid());
    auto first = std::make_unique<SingleInstance>(runtime.path());
    ASSERT_TRUE(first->acquire());
    // The new process finds the lock taken and waits; its parent quits, and the lock is its.
    bool waited = false;
    EXPECT_EQ(laterStart(SingleInstance::kRelaunchWaitMs,
                         [&] {
                             waited = true;
                             first.reset();
                         }),
              3);
    EXPECT_TRUE(waited);
}

TEST_F(SingleInstanceTest, LockOfAProcessThatDiedIsTakenOver) {
    ASSERT_TRUE(runtime.isValid());
    // The helper takes the lock and ends without letting go of it, as a crash would leave it.
    EXPECT_EQ(laterStart(std::nullopt), 3);
    SingleInstance instance(runtime.path());
    EXPECT_TRUE(instance.acquire());
}

// A first instance whose event loop hangs takes no more starts: each later start gives up within
// its time-out, also once the hung instance's queue of connections is full.
TEST_F(SingleInstanceTest, AStartGivesUpOnAnInstanceThatTakesNothing) {
    ASSERT_TRUE(runtime.isValid());
    const QByteArray path = QFile::encodeName(runtime.filePath("mirvo.socket"));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(size_t(path.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int hung = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(hung, 0);
    ASSERT_EQ(::bind(hung, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(hung, 0), 0);  // never accepts

    SingleInstance later(runtime.path());
    for (int start = 0; start < 4; ++start) {
        SCOPED_TRACE(start);
        QDeadlineTimer bound(5'000);
        EXPECT_FALSE(later.sendToPrimary({"/a.mirvo"}, 200));
        EXPECT_FALSE(bound.hasExpired()) << "the start waited past its time-out";
    }
    ::close(hung);
}

TEST_F(SingleInstanceTest, RelaunchQuitsOnlyWhenTheNewProcessStarted) {
    int quits = 0;
    const std::optional<QString> failed = relaunch(
        runtime.filePath("no-such-mirvo"), {SingleInstance::kRelaunchedArgument}, [&] { ++quits; });
    ASSERT_TRUE(failed.has_value());
    EXPECT_FALSE(failed->isEmpty());
    std::printf("relaunch of a missing program: %s\n", qPrintable(*failed));
    QCoreApplication::processEvents();
    EXPECT_EQ(quits, 0);

    EXPECT_EQ(relaunch("/bin/true", {SingleInstance::kRelaunchedArgument}, [&] { ++quits; }),
              std::nullopt);
    EXPECT_EQ(quits, 0) << "the quit comes on a later pass of the event loop";
    QCoreApplication::processEvents();
    EXPECT_EQ(quits, 1);
}

}  // namespace
}  // namespace mirvo::app
