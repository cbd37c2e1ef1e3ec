#include "core/ScratchJournal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "KilledJob.h"
#include "TempDir.h"
#include "core/FileIO.h"

namespace {

namespace fs = std::filesystem;
using namespace mirvo;
using mirvo::testing::leaveScratchFilesOfAKilledJob;
using mirvo::testing::TempDir;

std::set<std::string> namesIn(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

struct Folders {
    TempDir dir;
    fs::path journals = dir.path() / "journals";
    fs::path exports = dir.path() / "exports";
    Folders() { fs::create_directories(exports); }
};

// What a killed job still owned goes; its files moved into place or kept stay, and so does a
// user's file whose name it would have taken.
TEST(ScratchJournal, AKilledJobsOwnFilesGoAtTheNextSweepAndNothingElse) {
    Folders f;
    replaceFile(f.exports / "Demo.partial.mp4", "a user's partial");
    const std::string odd = "Odd\n%41 name.mp4";  // written into the record as it is
    const std::vector<fs::path> taken =
        leaveScratchFilesOfAKilledJob(f.journals,
                                      {f.exports / "Demo.partial.mp4", f.exports / "Demo.video.mp4",
                                       f.exports / "Demo.soundtrack.m4a", f.exports / odd,
                                       f.exports / "Kept.mp4", f.exports / "Done.partial.mp4"},
                                      [&](std::vector<ScratchFile>& files) {
                                          files[4].keep();
                                          files[5].moveTo(f.exports / "Done.mp4");
                                      });
    ASSERT_EQ(taken.size(), 6u);
    EXPECT_EQ(taken[0], f.exports / "Demo.partial-2.mp4");
    EXPECT_EQ(namesIn(f.exports),
              (std::set<std::string>{"Demo.partial.mp4", "Demo.partial-2.mp4", "Demo.video.mp4",
                                     "Demo.soundtrack.m4a", odd, "Kept.mp4", "Done.mp4"}));

    const std::vector<fs::path> removed = ScratchJournal::removeLeftovers(f.journals);
    EXPECT_EQ(std::set<fs::path>(removed.begin(), removed.end()),
              (std::set<fs::path>{taken[0], taken[1], taken[2], taken[3]}));
    EXPECT_EQ(namesIn(f.exports),
              (std::set<std::string>{"Demo.partial.mp4", "Kept.mp4", "Done.mp4"}));
    EXPECT_EQ(readFile(f.exports / "Demo.partial.mp4"), "a user's partial");
    EXPECT_TRUE(namesIn(f.journals).empty());  // the record went with its files
    EXPECT_TRUE(ScratchJournal::removeLeftovers(f.journals).empty());
}

// The job's file was deleted by hand and the name taken again, by a file that may well have the
// deleted one's inode, by a link or by a folder: none of them is the job's.
TEST(ScratchJournal, WhatTookTheNameOfAListedFileSinceIsLeftAlone) {
    const struct {
        const char* name;
        void (*put)(const fs::path& at, const fs::path& folder);
    } cases[] = {
        {"a new file", [](const fs::path& at, const fs::path&) { replaceFile(at, "new"); }},
        {"a link",
         [](const fs::path& at, const fs::path& folder) {
             replaceFile(folder / "target.mp4", "new");
             fs::create_symlink(folder / "target.mp4", at);
         }},
        {"a folder", [](const fs::path& at, const fs::path&) { fs::create_directory(at); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Folders f;
        const fs::path video = f.exports / "Demo.video.mp4";
        ASSERT_EQ(leaveScratchFilesOfAKilledJob(f.journals, {video}), std::vector<fs::path>{video});
        fs::remove(video);
        // The kernel stamps files from a clock that moves in ticks of a few milliseconds: a file
        // made in the same tick with the freed inode would be the deleted one to any reader. A
        // person's new file comes ticks later.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        c.put(video, f.exports);
        const std::set<std::string> before = namesIn(f.exports);

        EXPECT_TRUE(ScratchJournal::removeLeftovers(f.journals).empty());
        EXPECT_EQ(namesIn(f.exports), before);
        EXPECT_TRUE(namesIn(f.journals).empty());
    }
}

// A sweep while a job runs, in this process or another, leaves that job's files alone; the job's
// record goes when the job ends.
TEST(ScratchJournal, ARunningJobsFilesAreLeftAlone) {
    Folders f;
    {
        ScratchJournal journal(f.journals);
        const ScratchFile video = ScratchFile::createFresh(f.exports / "Demo.video.mp4", &journal);
        ScratchFile partial = ScratchFile::createFresh(f.exports / "Demo.partial.mp4", &journal);
        EXPECT_TRUE(ScratchJournal::removeLeftovers(f.journals).empty());
        EXPECT_EQ(namesIn(f.exports),
                  (std::set<std::string>{"Demo.video.mp4", "Demo.partial.mp4"}));
        partial.moveTo(f.exports / "Demo.mp4");
    }
    EXPECT_EQ(namesIn(f.exports), std::set<std::string>{"Demo.mp4"});
    EXPECT_TRUE(namesIn(f.journals).empty());
}

}  // namespace
