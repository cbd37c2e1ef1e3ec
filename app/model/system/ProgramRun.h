#pragma once
// Runs a program by argv, without a shell, and collects its standard output within a time limit.
// A program that outlives the limit is left to finish on its own: it is never killed, and a
// thread of its own drains its output and reaps it when it ends. Safe to call from any thread.
#include <QByteArray>
#include <QStringList>
#include <chrono>
#include <optional>

namespace mirvo::app {

struct ProgramExit {
    int code = 0;
    QByteArray output;
};

// argv[0] is found on PATH unless it holds a "/"; standard input and standard error are the null
// device. None when the program could not be started, did not exit within `timeout` of its start,
// or ended by a signal.
std::optional<ProgramExit> runProgram(const QStringList& argv, std::chrono::milliseconds timeout);

}  // namespace mirvo::app
