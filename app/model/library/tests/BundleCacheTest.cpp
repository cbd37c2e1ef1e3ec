#include <gtest/gtest.h>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "app/model/library/BundleCache.h"
#include "core/FileIO.h"
#include "core/Jsonl.h"
#include "core/tests/TempDir.h"

namespace mirvo::app {
namespace {

namespace fs = std::filesystem;

InputEvent click(double t) {
    InputEvent e;
    e.t = t;
    e.kind = EventKind::click;
    e.pos = {100, 200};
    e.button = 0;
    return e;
}

// A recording of `events` clicks, one a second.
fs::path writeBundle(const fs::path& folder, int events) {
    SessionBundle bundle;
    bundle.url = folder;
    bundle.meta.pixelWidth = 1920;
    bundle.meta.pixelHeight = 1080;
    bundle.meta.duration = 60;
    for (int i = 0; i < events; ++i) bundle.events.push_back(click(i));
    bundle.writeMetadata();
    return folder;
}

TEST(BundleCache, ALoadOfAnUnchangedRecordingIsNotParsedAgain) {
    const mirvo::testing::TempDir dir;
    const fs::path bundle = writeBundle(dir.path() / "a.mirvo", 3);
    BundleCache cache;
    const auto first = cache.load(bundle);
    const auto second = cache.load(bundle);
    EXPECT_EQ(cache.parses(), 1);
    EXPECT_EQ(first, second);
    EXPECT_EQ(second->events.size(), 3u);
    EXPECT_EQ(second->url, bundle);
}

// Each change leaves the recording's events as they were read afterwards.
struct ChangeCase {
    const char* name;
    std::function<void(const fs::path& bundle)> change;
    std::size_t eventsAfter;
};

class BundleCacheChange : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(BundleCacheChange, IsParsedAgainAndTheNewContentHandedOut) {
    const mirvo::testing::TempDir dir;
    const fs::path bundle = writeBundle(dir.path() / "a.mirvo", 3);
    BundleCache cache;
    const auto before = cache.load(bundle);
    GetParam().change(bundle);
    const auto after = cache.load(bundle);
    EXPECT_EQ(cache.parses(), 2);
    EXPECT_NE(before, after);
    EXPECT_EQ(after->events.size(), GetParam().eventsAfter);
    // And the new parse is what is kept.
    EXPECT_EQ(cache.load(bundle), after);
    EXPECT_EQ(cache.parses(), 2);
}

// Pushes a file's modification time a few seconds on: a rewrite of the same length within the
// file system's timestamp granularity would otherwise leave it where it was.
void touchLater(const fs::path& file) {
    fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(5));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BundleCacheChange,
    ::testing::Values(
        ChangeCase{"EventsOfAnotherSize", [](const fs::path& b) { writeBundle(b, 5); }, 5},
        // The same number of bytes: one click a second later, of the same width in the file.
        ChangeCase{"EventsOfTheSameSizeRewrittenLater",
                   [](const fs::path& b) {
                       std::vector<InputEvent> events{click(0), click(1), click(3)};
                       const std::string bytes = JSONL::encode(events);
                       ASSERT_EQ(bytes.size(), fs::file_size(b / "events.jsonl"));
                       replaceFile(b / "events.jsonl", bytes);
                       touchLater(b / "events.jsonl");
                   },
                   3},
        ChangeCase{"MetaTouched", [](const fs::path& b) { touchLater(b / "meta.json"); }, 3}),
    [](const auto& info) { return info.param.name; });

TEST(BundleCache, AFailedLoadKeepsNothingAndTheNextCallReadsAgain) {
    const mirvo::testing::TempDir dir;
    const fs::path bundle = writeBundle(dir.path() / "a.mirvo", 3);
    BundleCache cache;
    cache.load(bundle);
    replaceFile(bundle / "events.jsonl", "{not an event\n");
    EXPECT_ANY_THROW(cache.load(bundle));
    // Failing again, not handing out the parse from before the change.
    EXPECT_ANY_THROW(cache.load(bundle));
    fs::remove(bundle / "events.jsonl");
    EXPECT_THROW(cache.load(bundle), std::system_error);
    EXPECT_EQ(cache.parses(), 1);

    writeBundle(bundle, 4);
    EXPECT_EQ(cache.load(bundle)->events.size(), 4u);
    EXPECT_EQ(cache.parses(), 2);
}

TEST(BundleCache, TheRecordingUsedLongestAgoGoesFirstWhenFull) {
    const mirvo::testing::TempDir dir;
    const fs::path a = writeBundle(dir.path() / "a.mirvo", 1);
    const fs::path b = writeBundle(dir.path() / "b.mirvo", 2);
    const fs::path c = writeBundle(dir.path() / "c.mirvo", 3);
    BundleCache cache(2);
    cache.load(a);
    cache.load(b);
    cache.load(a);  // now b is the one used longest ago
    cache.load(c);
    EXPECT_EQ(cache.parses(), 3);
    cache.load(a);
    cache.load(c);
    EXPECT_EQ(cache.parses(), 3);
    EXPECT_EQ(cache.load(b)->events.size(), 2u);
    EXPECT_EQ(cache.parses(), 4);
}

}  // namespace
}  // namespace mirvo::app
