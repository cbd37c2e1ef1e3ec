#include "app/model/system/ProgramRun.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QFile>
#include <cerrno>
#include <csignal>
#include <thread>
#include <vector>

namespace mirvo::app {

namespace {

using std::chrono::steady_clock;

// Reads what is left of a program's output and reaps it once it exits, however long that takes.
void leaveToFinish(pid_t pid, int output) {
    std::thread([pid, output] {
        char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(output, buffer, sizeof buffer);
            if (got > 0 || (got < 0 && errno == EINTR)) continue;
            break;
        }
        ::close(output);
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

int msLeft(steady_clock::time_point deadline) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - steady_clock::now()).count();
    return left > 0 ? int(left) : 0;
}

// Owns the spawn attributes for one start.
struct SpawnSetup {
    SpawnSetup() {
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup() {
        ::posix_spawn_file_actions_destroy(&actions);
        ::posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
};

}  // namespace

std::optional<ProgramExit> runProgram(const QStringList& argv, std::chrono::milliseconds timeout) {
    if (argv.isEmpty() || argv.front().isEmpty()) return std::nullopt;
    std::vector<QByteArray> encoded;
    encoded.reserve(std::size_t(argv.size()));
    for (const QString& argument : argv) encoded.push_back(QFile::encodeName(argument));
    std::vector<char*> pointers;
    for (QByteArray& argument : encoded) pointers.push_back(argument.data());
    pointers.push_back(nullptr);

    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) return std::nullopt;
    SpawnSetup setup;
    ::posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_adddup2(&setup.actions, pipe[1], STDOUT_FILENO);
    ::posix_spawn_file_actions_addopen(&setup.actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // The program starts with the signals as a fresh process has them, whatever this one ignores
    // or blocks (a broken pipe, for one).
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    ::posix_spawnattr_setsigmask(&setup.attributes, &none);
    ::posix_spawnattr_setsigdefault(&setup.attributes, &defaults);
    ::posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = 0;
    const auto deadline = steady_clock::now() + timeout;
    const int started = ::posix_spawnp(&pid, pointers.front(), &setup.actions, &setup.attributes,
                                       pointers.data(), environ);
    ::close(pipe[1]);
    if (started != 0) {
        ::close(pipe[0]);
        return std::nullopt;
    }

    QByteArray output;
    bool ended = false;
    while (!ended) {
        pollfd ready{pipe[0], POLLIN, 0};
        const int polled = ::poll(&ready, 1, msLeft(deadline));
        if (polled < 0 && errno == EINTR) continue;
        if (polled <= 0) break;
        char buffer[4096];
        const ssize_t got = ::read(pipe[0], buffer, sizeof buffer);
        if (got > 0)
            output.append(buffer, got);
        else if (got == 0 || errno != EINTR)
            ended = true;
    }
    // The output closes as the program exits, so its status follows at once; a program that
    // closed it early and runs on gets the rest of the time.
    while (ended) {
        int status = 0;
        const pid_t reaped = ::waitpid(pid, &status, WNOHANG);
        if (reaped == pid) {
            ::close(pipe[0]);
            if (!WIFEXITED(status)) return std::nullopt;
            return ProgramExit{WEXITSTATUS(status), output};
        }
        if (reaped < 0 && errno != EINTR) {
            ::close(pipe[0]);
            return std::nullopt;
        }
        if (msLeft(deadline) == 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    leaveToFinish(pid, pipe[0]);
    return std::nullopt;
}

}  // namespace mirvo::app
