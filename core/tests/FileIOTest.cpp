#include "core/FileIO.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <system_error>

#include "TempDir.h"

namespace {

using namespace mirvo;
using mirvo::testing::TempDir;

std::size_t entries(const std::filesystem::path& dir) {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir), {}));
}

TEST(FileIO, ReplaceWritesAndOverwritesWithoutLeftovers) {
    TempDir dir;
    const auto target = dir.path() / "editplan.json";
    replaceFile(target, "first");
    EXPECT_EQ(readFile(target), "first");
    replaceFile(target, std::string(200000, 'x'));
    EXPECT_EQ(readFile(target).size(), 200000u);
    replaceFile(target, "");
    EXPECT_EQ(readFile(target), "");
    EXPECT_EQ(entries(dir.path()), 1u);
}

TEST(FileIO, FailedReplaceKeepsThePreviousFile) {
    if (::geteuid() == 0) {
        // Root ignores folder permissions; use a target that cannot be replaced instead: a
        // non-empty folder standing where the file should go.
        TempDir dir;
        const auto target = dir.path() / "meta.json";
        std::filesystem::create_directories(target / "inside");
        EXPECT_THROW(replaceFile(target, "new"), std::system_error);
        EXPECT_TRUE(std::filesystem::is_directory(target / "inside"));
        EXPECT_EQ(entries(dir.path()), 1u);
        return;
    }
    TempDir dir;
    const auto target = dir.path() / "meta.json";
    replaceFile(target, "old");
    ::chmod(dir.path().c_str(), 0500);
    EXPECT_THROW(replaceFile(target, "new"), std::system_error);
    ::chmod(dir.path().c_str(), 0700);
    EXPECT_EQ(readFile(target), "old");
    EXPECT_EQ(entries(dir.path()), 1u);
}

TEST(FileIO, ErrorsNameThePath) {
    TempDir dir;
    const auto missing = dir.path() / "nope" / "meta.json";
    try {
        readFile(missing);
        FAIL();
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code().value(), ENOENT);
        EXPECT_NE(std::string(e.what()).find(missing.string()), std::string::npos);
    }
    EXPECT_THROW(replaceFile(missing, "x"), std::system_error);
}

}  // namespace

namespace {

TEST(FileIO, ScratchFilesAreRemovedUnlessKeptOrPlaced) {
    mirvo::testing::TempDir dir;
    EXPECT_EQ(mirvo::partialPath("/a/Demo.mp4"), "/a/Demo.partial.mp4");
    EXPECT_EQ(mirvo::partialPath("/a/loop.gif"), "/a/loop.partial.gif");
    const auto target = dir.path() / "Demo.mp4";
    mirvo::replaceFile(target, "previous");
    {
        mirvo::ScratchFile failed(mirvo::partialPath(target));
        mirvo::replaceFile(failed.path(), "half written");
    }
    EXPECT_EQ(entries(dir.path()), 1u);  // the failed job left nothing behind
    EXPECT_EQ(mirvo::readFile(target), "previous");
    {
        mirvo::ScratchFile kept(dir.path() / "Demo.video.mp4");
        mirvo::replaceFile(kept.path(), "intermediate");
        kept.keep();
    }
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "Demo.video.mp4"));
    {
        mirvo::ScratchFile done(mirvo::partialPath(target));
        mirvo::replaceFile(done.path(), "new");
        done.moveTo(target);
    }
    EXPECT_EQ(mirvo::readFile(target), "new");
    EXPECT_FALSE(std::filesystem::exists(mirvo::partialPath(target)));
}

}  // namespace
