#pragma once
// A job that is killed while it holds scratch files: what a SIGKILL or a crash mid-export leaves.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <vector>

#include "core/FileIO.h"
#include "core/ScratchJournal.h"

namespace mirvo::testing {

// In a child process: starts a journal in `journals`, creates a scratch file for each of `wanted`
// listed there, runs `before` on them (moving or keeping some), and is killed with SIGKILL.
// Answers the names the files took, in the order of `wanted`.
inline std::vector<std::filesystem::path> leaveScratchFilesOfAKilledJob(
    const std::filesystem::path& journals, const std::vector<std::filesystem::path>& wanted,
    const std::function<void(std::vector<ScratchFile>&)>& before = {}) {
    int names[2];
    EXPECT_EQ(::pipe(names), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(names[0]);
        ScratchJournal journal(journals);
        std::vector<ScratchFile> files;
        for (const std::filesystem::path& w : wanted) {
            files.push_back(ScratchFile::createFresh(w, &journal));
            // NUL-separated: a name may hold a newline.
            const std::string name = files.back().path().string();
            if (::write(names[1], name.c_str(), name.size() + 1) < 0) ::_exit(2);
        }
        if (before) before(files);
        ::raise(SIGKILL);
        ::_exit(1);  // not reached
    }
    ::close(names[1]);
    std::string text;
    char buffer[512];
    for (ssize_t n; (n = ::read(names[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(names[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    std::vector<std::filesystem::path> taken;
    for (std::size_t end; (end = text.find('\0')) != std::string::npos; text.erase(0, end + 1))
        taken.emplace_back(text.substr(0, end));
    return taken;
}

}  // namespace mirvo::testing
