#include "core/FileIO.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <system_error>
#include <utility>
#include <vector>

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

// A copy longer than one read lands whole; a failed one keeps the earlier file and leaves no
// scratch file.
TEST(FileIO, CopyOverReplacesWholeOrNotAtAll) {
    TempDir dir;
    const auto source = dir.path() / "in.png";
    const auto target = dir.path() / "background.png";
    std::string bytes(200001, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 7 % 251);
    replaceFile(source, bytes);
    replaceFile(target, "earlier");
    copyFileOver(source, target);
    EXPECT_EQ(readFile(target), bytes);
    EXPECT_EQ(readFile(source), bytes);

    replaceFile(target, "earlier");
    EXPECT_THROW(copyFileOver(dir.path() / "gone.png", target), std::system_error);
    EXPECT_EQ(readFile(target), "earlier");
    EXPECT_EQ(entries(dir.path()), 2u);
}

}  // namespace

namespace {

using mirvo::readFile;
using mirvo::replaceFile;
using mirvo::testing::TempDir;

mode_t modeOf(const std::filesystem::path& file) {
    struct stat info {};
    EXPECT_EQ(::lstat(file.c_str(), &info), 0) << file;
    return info.st_mode & 07777;
}

// Sets the process umask for one scope.
class ScopedUmask {
  public:
    explicit ScopedUmask(mode_t mask) : m_previous(::umask(mask)) {}
    ~ScopedUmask() { ::umask(m_previous); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

  private:
    mode_t m_previous;
};

TEST(FileIO, ReplaceKeepsTheModeOfTheFileItReplaces) {
    const ScopedUmask mask(022);
    for (const mode_t mode : {mode_t{0600}, mode_t{0660}, mode_t{0604}, mode_t{0755}}) {
        SCOPED_TRACE(mode);
        TempDir dir;
        const auto target = dir.path() / "meta.json";
        replaceFile(target, "old");
        ASSERT_EQ(::chmod(target.c_str(), mode), 0);
        replaceFile(target, "new");
        EXPECT_EQ(readFile(target), "new");
        EXPECT_EQ(modeOf(target), mode);
        EXPECT_EQ(entries(dir.path()), 1u);
    }
}

TEST(FileIO, ReplaceGivesANewFileTheModeOfThePlainWriteUnderTheUmask) {
    const struct {
        mode_t umask, expected;
    } cases[] = {{022, 0644}, {027, 0640}, {077, 0600}, {002, 0664}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.umask);
        TempDir dir;
        const auto target = dir.path() / "events.jsonl";
        {
            const ScopedUmask mask(c.umask);
            replaceFile(target, "new");
        }
        EXPECT_EQ(modeOf(target), c.expected);
    }
}

TEST(FileIO, ReplaceKeepsTheOwnerWhereAllowed) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
    TempDir dir;
    const auto target = dir.path() / "meta.json";
    replaceFile(target, "old");
    ASSERT_EQ(::chown(target.c_str(), 4321, 4322), 0);
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    replaceFile(target, "new");
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 4321u);
    EXPECT_EQ(info.st_gid, 4322u);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(readFile(target), "new");
}

// The link stays a link and its target, in another folder, gets the bytes and keeps its mode;
// the temporary lives beside the target and nothing is left in either folder.
TEST(FileIO, ReplaceWritesThroughSymbolicLinks) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> links;  // link → what it points to
        const char* written;                                     // the path replaceFile is given
    };
    const Case cases[] = {
        {"a relative link into another folder",
         {{"bundle/editplan.json", "../real/plan.json"}},
         "bundle/editplan.json"},
        {"an absolute link",
         {{"bundle/editplan.json", "@/real/plan.json"}},
         "bundle/editplan.json"},
        {"a chain of links",
         {{"bundle/editplan.json", "hop.json"}, {"bundle/hop.json", "../real/plan.json"}},
         "bundle/editplan.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::filesystem::create_directories(dir.path() / "bundle");
        std::filesystem::create_directories(dir.path() / "real");
        const auto target = dir.path() / "real/plan.json";
        replaceFile(target, "old");
        ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
        for (const auto& [link, to] : c.links) {
            const std::string resolved =
                to.front() == '@' ? (dir.path() / to.substr(2)).string() : to;
            std::filesystem::create_symlink(resolved, dir.path() / link);
        }
        replaceFile(dir.path() / c.written, "new");
        for (const auto& [link, to] : c.links)
            EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / link)) << link;
        EXPECT_EQ(readFile(target), "new");
        EXPECT_EQ(readFile(dir.path() / c.written), "new");
        EXPECT_EQ(modeOf(target), 0600u);
        EXPECT_EQ(entries(dir.path() / "real"), 1u);
        EXPECT_EQ(entries(dir.path() / "bundle"), c.links.size());
    }
}

TEST(FileIO, ReplaceThroughADanglingLinkCreatesItsTarget) {
    const ScopedUmask mask(027);
    TempDir dir;
    const auto link = dir.path() / "music-credit.txt";
    std::filesystem::create_symlink("credits/music.txt", link);
    std::filesystem::create_directories(dir.path() / "credits");
    replaceFile(link, "new");
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(readFile(dir.path() / "credits/music.txt"), "new");
    EXPECT_EQ(modeOf(dir.path() / "credits/music.txt"), 0640u);
}

TEST(FileIO, ReplaceFailsOnALinkLoopAndWritesNothing) {
    TempDir dir;
    std::filesystem::create_symlink("b.json", dir.path() / "a.json");
    std::filesystem::create_symlink("a.json", dir.path() / "b.json");
    try {
        replaceFile(dir.path() / "a.json", "new");
        FAIL();
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code().value(), ELOOP);
    }
    EXPECT_EQ(entries(dir.path()), 2u);
}

}  // namespace

// Each damaged copy kept aside takes a name of its own: a second never overwrites the first, nor
// anything else already there.
TEST(FileIO, MoveToFreeNameNeverReplacesAFile) {
    TempDir dir;
    const auto file = dir.path() / "settings.json";
    const auto aside = dir.path() / "settings.json.bad";
    // A link at a free-looking name is a name taken; what it leads to must not come to be.
    std::filesystem::create_symlink(dir.path() / "elsewhere", dir.path() / "settings.json-3.bad");
    const char* expected[] = {"settings.json.bad", "settings.json-2.bad", "settings.json-4.bad"};
    for (int k = 0; k < 3; ++k) {
        replaceFile(file, "damaged " + std::to_string(k));
        EXPECT_EQ(moveToFreeName(file, aside), dir.path() / expected[k]);
        EXPECT_FALSE(std::filesystem::exists(file));
    }
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(readFile(dir.path() / expected[k]), "damaged " + std::to_string(k));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "elsewhere"));
    EXPECT_EQ(entries(dir.path()), 4u);
    EXPECT_THROW(moveToFreeName(file, aside), std::system_error);  // nothing to move
}
