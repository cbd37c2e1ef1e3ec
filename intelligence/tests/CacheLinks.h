#pragma once
// What a stranger's bundle may hold where an analysis keeps its cache: links leading out of the
// bundle (to a document of the user's, dangling, in a chain, to a FIFO) and a FIFO. The analysis
// must run as if there were no cache, never wait, and leave everything outside the bundle as it
// was: its cache becomes a regular file of the bundle. The FIFOs stand in for devices: a write
// that followed a link to a device would replace the system's own node.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "core/FileIO.h"
#include "core/tests/FilesBelow.h"
#include "core/tests/GuardedFifo.h"
#include "core/tests/TempDir.h"

namespace mirvo::testing {

// Runs `analyse` once for each thing standing at `cache`, a file of the bundle folder.
inline void expectTheCacheStaysInTheBundle(const std::filesystem::path& cache,
                                           const std::function<void()>& analyse) {
    namespace fs = std::filesystem;
    const TempDir home;
    const fs::path documents = home.path() / "documents";
    fs::create_directories(documents);
    replaceFile(documents / "letter.txt", "the user's letter");
    fs::create_symlink(documents / "letter.txt", documents / "chained.txt");
    const GuardedFifo pipe(documents / "pipe");
    const auto before = filesBelow(home.path());
    const struct {
        const char* what;
        fs::path link;  // empty: a FIFO
    } cases[] = {
        {"a link to a document", documents / "letter.txt"},
        {"a dangling link", documents / "new.txt"},
        {"a chain of links leading out", documents / "chained.txt"},
        {"a link to a FIFO", documents / "pipe"},
        {"a FIFO", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ignored;
        fs::remove(cache, ignored);
        std::optional<GuardedFifo> fifo;
        if (c.link.empty())
            fifo.emplace(cache);
        else
            fs::create_symlink(c.link, cache);
        analyse();
        if (fifo) {
            EXPECT_FALSE(fifo->releasedAReader()) << "the analysis waited on the FIFO";
        }
        EXPECT_FALSE(pipe.releasedAReader()) << "the analysis waited on the FIFO";
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(cache)));
        EXPECT_EQ(filesBelow(home.path()), before);
    }
}

}  // namespace mirvo::testing
