#include <gtest/gtest.h>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/model/render/FileWriter.h"
#include "core/FileIO.h"
#include "core/tests/TempDir.h"

namespace mirvo::app {
namespace {

namespace fs = std::filesystem;

// Records what the writer writes instead of touching the disk, and holds the write of one file
// until released, so that the test can queue behind it without any timing.
class HeldWrites {
  public:
    explicit HeldWrites(fs::path held)
        : m_held(std::move(held)), m_release(m_releaser.get_future()) {}

    FileWriter::WriteFunction function() {
        return [this](const fs::path& file, std::string_view bytes) {
            {
                std::lock_guard lock(m_mutex);
                m_written.push_back(file.string() + "=" + std::string(bytes));
            }
            if (file == m_held && !m_entered) {
                m_entered = true;
                m_enter.set_value();
                m_release.wait();
            }
        };
    }
    void waitUntilHeld() { m_enter.get_future().wait(); }
    void release() { m_releaser.set_value(); }
    std::vector<std::string> written() {
        std::lock_guard lock(m_mutex);
        return m_written;
    }

  private:
    fs::path m_held;
    bool m_entered = false;  // writer thread only
    std::promise<void> m_enter;
    std::promise<void> m_releaser;
    std::shared_future<void> m_release;
    std::mutex m_mutex;
    std::vector<std::string> m_written;
};

TEST(FileWriter, WritesInOrderAndTheLatestBytesOfAWaitingFileOnce) {
    HeldWrites disk("held");
    FileWriter writer({}, disk.function());
    writer.write("held", "1");
    disk.waitUntilHeld();
    writer.write("a", "1");
    writer.write("b", "1");
    writer.write("a", "2");
    writer.write("c", "1");
    writer.write("held", "2");  // the running write is not replaced: this one follows it
    writer.write("a", "3");
    disk.release();
    writer.flush();
    EXPECT_EQ(disk.written(), (std::vector<std::string>{"held=1", "a=3", "b=1", "c=1", "held=2"}));
}

TEST(FileWriter, WaitingForOneFileDoesNotWaitForTheOthers) {
    HeldWrites disk("b");
    FileWriter writer({}, disk.function());
    writer.write("a", "1");
    writer.write("b", "1");
    writer.write("c", "1");
    disk.waitUntilHeld();
    writer.waitFor("a");
    writer.waitFor("never written");
    EXPECT_EQ(disk.written(), (std::vector<std::string>{"a=1", "b=1"}));
    disk.release();
    writer.waitFor("./c");
    EXPECT_EQ(disk.written(), (std::vector<std::string>{"a=1", "b=1", "c=1"}));
}

TEST(FileWriter, AReadAfterWaitingSeesTheLastBytesHandedOver) {
    testing::TempDir dir;
    FileWriter writer;
    for (int i = 0; i < 50; ++i) {
        const std::string bytes = "{\"round\": " + std::to_string(i) + "}";
        writer.write(dir.path() / "settings.json", bytes);
        writer.write(dir.path() / "other.json", bytes);
        writer.waitFor(dir.path() / "." / "settings.json");
        ASSERT_EQ(readFile(dir.path() / "settings.json"), bytes) << "round " << i;
    }
}

TEST(FileWriter, EverythingHandedOverIsWrittenByFlushAndAtDestruction) {
    testing::TempDir dir;
    const fs::path settings = dir.path() / "settings.json";
    const fs::path overrides = dir.path() / "a.mirvo" / "overrides.json";
    fs::create_directories(overrides.parent_path());
    {
        FileWriter writer;
        writer.write(settings, "settings 1");
        writer.write(overrides, "overrides 1");
        writer.flush();
        EXPECT_EQ(readFile(settings), "settings 1");
        EXPECT_EQ(readFile(overrides), "overrides 1");
        writer.write(settings, "settings 2");
        writer.write(overrides, "overrides 2");
    }
    EXPECT_EQ(readFile(settings), "settings 2");
    EXPECT_EQ(readFile(overrides), "overrides 2");
}

// The user's own files keep what a plain write does through a link; a recording's files never
// reach where a link of the bundle leads.
TEST(FileWriter, ABundlesFileReplacesALinkWhereTheUsersOwnIsWrittenThrough) {
    testing::TempDir dir;
    const fs::path documents = dir.path() / "documents";
    const fs::path bundle = dir.path() / "a.mirvo";
    fs::create_directories(documents);
    fs::create_directories(bundle);
    replaceFile(documents / "settings.json", "the user's settings");
    replaceFile(documents / "letter.txt", "the user's letter");
    fs::create_symlink(documents / "settings.json", dir.path() / "settings.json");
    fs::create_symlink(documents / "letter.txt", bundle / "overrides.json");
    fs::create_symlink(documents / "letter.txt", bundle / "transcript.json");
    {
        FileWriter writer;
        writer.write(dir.path() / "settings.json", "new settings");
        writer.writeBundleFile(bundle / "overrides.json", "{}");
        writer.writeBundleFile(bundle / "transcript.json", "[1]");
    }
    EXPECT_EQ(readFile(documents / "settings.json"), "new settings");
    EXPECT_TRUE(fs::is_symlink(dir.path() / "settings.json"));
    EXPECT_EQ(readFile(documents / "letter.txt"), "the user's letter");
    EXPECT_FALSE(fs::is_symlink(bundle / "overrides.json"));
    EXPECT_EQ(readFile(bundle / "overrides.json"), "{}");
    EXPECT_FALSE(fs::is_symlink(bundle / "transcript.json"));
    EXPECT_EQ(readFile(bundle / "transcript.json"), "[1]");
}

TEST(FileWriter, AFailedWriteIsReportedAndTheWriterGoesOn) {
    testing::TempDir dir;
    replaceFile(dir.path() / "plain", "a file, not a folder");
    const fs::path missingFolder = dir.path() / "gone.mirvo" / "overrides.json";
    const fs::path underAFile = dir.path() / "plain" / "settings.json";
    const fs::path good = dir.path() / "settings.json";

    std::mutex mutex;
    std::vector<std::pair<fs::path, std::string>> failures;
    {
        FileWriter writer([&](const fs::path& file, const std::string& message) {
            {
                std::lock_guard lock(mutex);
                failures.emplace_back(file, message);
            }
            throw std::runtime_error("a report that fails must not stop the writer");
        });
        writer.write(missingFolder, "x");
        writer.write(underAFile, "x");
        writer.write(good, "kept");
        writer.flush();
        EXPECT_EQ(readFile(good), "kept");
    }
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[0].first, missingFolder);
    EXPECT_EQ(failures[1].first, underAFile);
    for (const auto& [file, message] : failures)
        EXPECT_NE(message.find(file.parent_path().string()), std::string::npos) << message;
    EXPECT_FALSE(fs::exists(missingFolder.parent_path()));
}

TEST(FileWriter, AWriteWithItsOwnHandlerIsReportedThereWithTheBytesThatReplacedIt) {
    HeldWrites held("held");
    std::vector<std::string> general, own;  // writer thread; read after flush
    FileWriter writer(
        [&](const fs::path& file, const std::string&) { general.push_back(file.string()); },
        [write = held.function()](const fs::path& file, std::string_view b) {
            write(file, b);
            if (b.starts_with("bad")) throw std::runtime_error("refused");
        });
    writer.write("held", "1");
    held.waitUntilHeld();
    writer.write("t", "bad 1",
                 [&](const fs::path&, const std::string& m) { own.push_back("1 " + m); });
    writer.write("t", "bad 2",
                 [&](const fs::path&, const std::string& m) { own.push_back("2 " + m); });
    writer.write("s", "bad");
    held.release();
    writer.flush();
    EXPECT_EQ(own, std::vector<std::string>{"2 refused"});
    EXPECT_EQ(general, std::vector<std::string>{"s"});
}

TEST(FileWriter, AFailureWithoutAHandlerIsDropped) {
    testing::TempDir dir;
    FileWriter writer;
    writer.write(dir.path() / "gone" / "settings.json", "x");
    writer.write(dir.path() / "settings.json", "kept");
    writer.flush();
    EXPECT_EQ(readFile(dir.path() / "settings.json"), "kept");
}

}  // namespace
}  // namespace mirvo::app
