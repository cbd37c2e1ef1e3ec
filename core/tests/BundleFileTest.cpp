// Reading and writing the files of a folder that may come from anyone: a write stays inside the
// folder whatever links stand there, and a read takes only a regular file of bounded size,
// without ever waiting.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "FilesBelow.h"
#include "GuardedFifo.h"
#include "TempDir.h"
#include "core/FileIO.h"

namespace {

namespace fs = std::filesystem;
using namespace mirvo;
using mirvo::testing::filesBelow;
using mirvo::testing::TempDir;

int errorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::system_error& e) {
        return e.code().value();
    }
    return 0;
}

// A bundle beside a folder of the user's documents that no write into the bundle may change.
struct Layout {
    TempDir root;
    fs::path bundle = root.path() / "rec.mirvo";
    fs::path documents = root.path() / "documents";
    Layout() {
        fs::create_directories(bundle);
        fs::create_directories(documents / "sub");
        replaceFile(documents / "letter.txt", "the user's letter");
        replaceFile(documents / "sub" / "notes.txt", "the user's notes");
    }
};

TEST(BundleFile, AWriteReplacesWhateverStandsAtTheNameAndNeverLeavesTheFolder) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> links;  // in the bundle: name → target
    };
    // "@" stands for the root folder of the layout, for absolute links.
    const Case cases[] = {
        {"nothing", {}},
        {"an absolute link to a document", {{"framing.json", "@/documents/letter.txt"}}},
        {"a relative link climbing out", {{"framing.json", "../documents/letter.txt"}}},
        {"a dangling link", {{"framing.json", "../documents/new.txt"}}},
        {"a dangling link into a missing folder", {{"framing.json", "@/documents/gone/new.txt"}}},
        {"a chain leading out",
         {{"framing.json", "hop.json"}, {"hop.json", "../documents/sub/notes.txt"}}},
        {"a link to a folder", {{"framing.json", "../documents"}}},
        {"a loop", {{"framing.json", "hop.json"}, {"hop.json", "framing.json"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Layout l;
        for (const auto& [name, to] : c.links) {
            const std::string target =
                to.front() == '@' ? (l.root.path() / to.substr(2)).string() : to;
            fs::create_symlink(target, l.bundle / name);
        }
        const auto documents = filesBelow(l.documents);

        replaceBundleFile(l.bundle / "framing.json", "[]");

        EXPECT_FALSE(fs::is_symlink(l.bundle / "framing.json"));
        EXPECT_EQ(readFile(l.bundle / "framing.json"), "[]");
        EXPECT_EQ(filesBelow(l.documents), documents);
        // Beside the file, only the other links; no temporary is left.
        std::size_t expected = 1;
        for (const auto& [name, to] : c.links) expected += name != "framing.json";
        EXPECT_EQ(filesBelow(l.bundle).size(), expected);
    }
}

TEST(BundleFile, AWriteKeepsTheModeOfTheRegularFileItReplaces) {
    TempDir dir;
    const fs::path file = dir.path() / "meta.json";
    replaceBundleFile(file, "old");
    ASSERT_EQ(::chmod(file.c_str(), 0604), 0);
    replaceBundleFile(file, "new");
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0604u);
    EXPECT_EQ(readFile(file), "new");
}

// A bundle folder that is a link, or a folder link inside one, leads elsewhere: nothing is
// written there, and the error says why.
TEST(BundleFile, AWriteIntoAFolderThatIsALinkIsRefused) {
    Layout l;
    fs::create_symlink(l.documents, l.root.path() / "linked.mirvo");
    fs::create_symlink("../documents/sub", l.bundle / "cache");
    const auto documents = filesBelow(l.documents);
    const std::string written[] = {
        (l.root.path() / "linked.mirvo" / "meta.json").string(),
        l.root.path().string() + "/linked.mirvo//meta.json",
        (l.root.path() / "linked.mirvo" / "." / "meta.json").string(),
        (l.bundle / "cache" / "framing.json").string(),
    };
    for (const std::string& path : written) {
        SCOPED_TRACE(path);
        try {
            replaceBundleFile(path, "{}");
            ADD_FAILURE() << "written";
        } catch (const std::system_error& e) {
            EXPECT_EQ(e.code().value(), ELOOP);
            EXPECT_NE(std::string(e.what()).find("symbolic link"), std::string::npos) << e.what();
        }
        EXPECT_EQ(filesBelow(l.documents), documents);
    }
}

TEST(BundleFile, AReadTakesOnlyARegularFileWithinItsLimit) {
    Layout l;
    const fs::path bundle = l.bundle;
    replaceFile(bundle / "ten.json", "0123456789");
    fs::create_directory(bundle / "folder.json");
    fs::create_symlink(l.documents / "letter.txt", bundle / "link.json");
    fs::create_symlink("/dev/zero", bundle / "zero.json");
    const mirvo::testing::GuardedFifo fifo(bundle / "fifo.json");
    struct Case {
        const char* what;
        fs::path file;
        std::size_t limit;
        int error;  // 0: read whole
    };
    const Case cases[] = {
        {"a file of the limit's size", bundle / "ten.json", 10, 0},
        {"a file past the limit", bundle / "ten.json", 9, EFBIG},
        {"nothing", bundle / "missing.json", 10, ENOENT},
        {"a folder", bundle / "folder.json", 10, EINVAL},
        {"a link to a document", bundle / "link.json", 100, ELOOP},
        {"a link to a device", bundle / "zero.json", 100, ELOOP},
        {"a FIFO", bundle / "fifo.json", 100, EINVAL},
        {"a device", "/dev/zero", 100, EINVAL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes;
        EXPECT_EQ(errorOf([&] { bytes = readBundleFile(c.file, c.limit); }), c.error);
        if (c.error == 0) {
            EXPECT_EQ(bytes, "0123456789");
        }
    }
    EXPECT_FALSE(fifo.releasedAReader());
}

}  // namespace
