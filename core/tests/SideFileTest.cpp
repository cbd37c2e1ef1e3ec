// Where a bundle's side files and an export's own files may lead: never outside the bundle, never
// over a file the writer did not make.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "TempDir.h"
#include "core/FileIO.h"
#include "core/PathSafety.h"
#include "core/SessionBundle.h"

namespace {

namespace fs = std::filesystem;
using namespace mirvo;
using mirvo::testing::TempDir;

void writeText(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

// A bundle with a side file, a sub-folder and links, beside a file of the user's that a plan must
// never reach.
struct Layout {
    TempDir root;
    fs::path bundle = root.path() / "rec.mirvo";
    fs::path outside = root.path() / "private.wav";
    Layout() {
        fs::create_directories(bundle / "sub");
        writeText(bundle / "voice.wav", "in the bundle");
        writeText(outside, "the user's own");
        fs::create_symlink(outside, bundle / "leak.wav");          // leads out
        fs::create_symlink("voice.wav", bundle / "alias.wav");     // stays inside
        fs::create_symlink(root.path(), bundle / "up");            // a folder leading out
        fs::create_symlink(bundle / "sub", root.path() / "into");  // a way in from outside
    }
};

TEST(SideFile, IsTakenOnlyFromInsideTheBundle) {
    Layout l;
    const fs::path relativeOut = fs::relative(l.outside, fs::current_path());
    ASSERT_EQ(relativeOut.begin()->string(), "..");  // climbs out of the working directory
    struct Case {
        std::string file;
        fs::path expected;  // empty: refused with an error
    };
    const Case cases[] = {
        {(l.bundle / "voice.wav").string(), l.bundle / "voice.wav"},
        {(l.bundle / "sub" / ".." / "voice.wav").string(), l.bundle / "sub" / ".." / "voice.wav"},
        {(l.bundle / "alias.wav").string(), l.bundle / "alias.wav"},
        {"voice.wav", l.bundle / "voice.wav"},
        {"/moved/elsewhere/voice.wav", l.bundle / "voice.wav"},
        // The user's file, however it is named, gives way to the bundle's file of that name.
        {l.outside.string(), l.bundle / "private.wav"},
        {relativeOut.string(), l.bundle / "private.wav"},
        {(l.bundle / ".." / "private.wav").string(), l.bundle / "private.wav"},
        {(l.bundle / "up" / "private.wav").string(), l.bundle / "private.wav"},
        {(l.root.path() / "into" / ".." / "private.wav").string(), l.bundle / "private.wav"},
        // A link in the bundle that leads out is never followed.
        {(l.bundle / "leak.wav").string(), {}},
        {"leak.wav", {}},
        {"/somewhere/leak.wav", {}},
        {"..", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        if (c.expected.empty()) {
            EXPECT_THROW(SessionBundle::resolveSideFile(l.bundle, c.file), fs::filesystem_error);
        } else {
            EXPECT_EQ(SessionBundle::resolveSideFile(l.bundle, c.file), c.expected);
        }
    }
}

TEST(SideFile, PathsAreComparedWhereTheyLead) {
    Layout l;
    fs::create_hard_link(l.bundle / "voice.wav", l.root.path() / "hard.wav");
    EXPECT_TRUE(liesInside(l.bundle / "voice.wav", l.bundle));
    EXPECT_TRUE(liesInside(l.bundle / "not-yet.mp4", l.bundle));
    EXPECT_TRUE(liesInside(l.root.path() / "into" / "x.mp4", l.bundle));
    EXPECT_FALSE(liesInside(l.bundle, l.bundle));
    EXPECT_FALSE(liesInside(l.bundle / "leak.wav", l.bundle));
    EXPECT_FALSE(liesInside(l.bundle / "up" / "x.mp4", l.bundle));
    EXPECT_FALSE(liesInside(l.root.path() / "rec.mirvo2" / "x", l.bundle));  // a prefix of names

    EXPECT_TRUE(sameFile(l.root.path() / "hard.wav", l.bundle / "voice.wav"));
    EXPECT_FALSE(sameFile(l.outside, l.bundle / "voice.wav"));
    EXPECT_FALSE(sameFile(l.root.path() / "none", l.root.path() / "none"));
    EXPECT_TRUE(samePlace(l.root.path() / "none", l.bundle / ".." / "none"));

    EXPECT_TRUE(isFileOf(l.root.path() / "hard.wav", l.bundle));
    EXPECT_TRUE(isFileOf(l.outside, l.bundle));  // through the bundle's link to it
    EXPECT_FALSE(isFileOf(l.root.path() / "none", l.bundle));
    writeText(l.root.path() / "other.mp4", "x");
    EXPECT_FALSE(isFileOf(l.root.path() / "other.mp4", l.bundle));
}

std::set<std::string> namesIn(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

TEST(SideFile, FreshScratchFilesNeverTakeAnExistingName) {
    TempDir dir;
    const fs::path wanted = dir.path() / "Demo.video.mp4";
    {
        ScratchFile first = ScratchFile::createFresh(wanted);
        EXPECT_EQ(first.path(), wanted);
    }
    EXPECT_TRUE(namesIn(dir.path()).empty());  // gone with its owner

    writeText(wanted, "the user's");
    fs::create_symlink(dir.path() / "target.mp4", dir.path() / "Demo.video-2.mp4");  // dangling
    {
        ScratchFile fresh = ScratchFile::createFresh(wanted);
        EXPECT_EQ(fresh.path(), dir.path() / "Demo.video-3.mp4");
        ScratchFile moved(std::move(fresh));
        EXPECT_EQ(moved.path(), dir.path() / "Demo.video-3.mp4");
    }
    EXPECT_EQ(readFile(wanted), "the user's");
    EXPECT_FALSE(fs::exists(dir.path() / "target.mp4"));  // the link was not written through
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"Demo.video.mp4", "Demo.video-2.mp4"}));
    EXPECT_THROW(ScratchFile::createFresh(dir.path() / "missing" / "x.mp4"), std::system_error);
}

}  // namespace
