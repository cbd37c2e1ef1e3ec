#include "core/SessionBundle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <system_error>

#include "TempDir.h"
#include "core/FileIO.h"
#include "core/Jsonl.h"

namespace {

using namespace mirvo;
using mirvo::testing::TempDir;

void writeText(const std::filesystem::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

SessionMeta sampleMeta() {
    SessionMeta m;
    m.appName = "Files";
    m.pixelWidth = 2880;
    m.pixelHeight = 1800;
    m.scaleFactor = 2;
    m.nominalFPS = 60;
    m.duration = 42.5;
    m.narrationOffset = -0.12;
    return m;
}

const char* kMetaText =
    R"({"pixelWidth":1920,"pixelHeight":1080,"scaleFactor":1,"nominalFPS":60,"duration":3})";
const char* kClick = R"({"t":1,"kind":"click","pos":{"x":5,"y":6},"button":0})";
const char* kMove = R"({"t":2,"kind":"move","pos":{"x":7,"y":8}})";

TEST(SessionBundle, FileGettersAppendTheirNames) {
    const SessionBundle b{"/home/u/Videos/Mirvo/2026-12-14T10-00-00Z.mirvo", {}, {}};
    EXPECT_EQ(b.screenMovieURL().filename(), "screen.mov");
    EXPECT_EQ(b.narrationURL().filename(), "narration.wav");
    EXPECT_EQ(b.webcamURL().filename(), "webcam.mov");
    EXPECT_EQ(b.systemAudioURL().filename(), "system.wav");
    EXPECT_EQ(b.eventsURL().filename(), "events.jsonl");
    EXPECT_EQ(b.metaURL().filename(), "meta.json");
    EXPECT_EQ(b.editPlanURL(), b.url / "editplan.json");
}

TEST(SessionBundle, LoadNeedsBothFilesAndEveryLine) {
    struct Case {
        const char* what;
        const char* meta;    // nullptr: no file
        std::string events;  // "<none>": no file
        bool loads;
        std::size_t eventCount;
    };
    std::string thousand;
    for (int i = 0; i < 1000; ++i)
        thousand += std::string(i == 500 ? R"({"t":1,"kind":)" : kMove) + "\n";
    const Case cases[] = {
        {"no events file", kMetaText, "<none>", false, 0},
        {"no meta file", nullptr, "", false, 0},
        {"empty events file", kMetaText, "", true, 0},
        {"blank line and no final line feed", kMetaText, std::string(kClick) + "\n\n" + kMove, true,
         2},
        {"one malformed line among a thousand", kMetaText, thousand, false, 0},
        {"unknown kind", kMetaText, R"({"t":1,"kind":"tap","pos":{"x":1,"y":1}})", false, 0},
        {"last line cut short by a crash", kMetaText,
         std::string(kClick) + "\n" + kMove + "\n" + R"({"t":2.5,"kind":"mo)", true, 2},
        {"a line cut short before others", kMetaText,
         std::string(kClick) + "\n" + R"({"t":2.5,"kind":"mo)" + "\n" + kMove, false, 0},
        {"corrupt meta", "{\"pixelWidth\":", "", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        if (c.meta) writeText(dir.path() / "meta.json", c.meta);
        if (c.events != "<none>") writeText(dir.path() / "events.jsonl", c.events);
        if (c.loads) {
            const SessionBundle b = SessionBundle::load(dir.path());
            EXPECT_EQ(b.events.size(), c.eventCount);
            EXPECT_EQ(b.url, dir.path());
        } else {
            EXPECT_ANY_THROW(SessionBundle::load(dir.path()));
        }
    }
}

TEST(SessionBundle, MalformedLineIsNamedInTheError) {
    try {
        JSONL::decode<InputEvent>(std::string(kClick) + "\n" + kMove + "\n{\"t\":\"x\"}\n");
        FAIL();
    } catch (const json::DecodeError& e) {
        EXPECT_NE(std::string(e.what()).find("line 3"), std::string::npos) << e.what();
        EXPECT_EQ(e.path(), "t");
    }
}

TEST(SessionBundle, WriteCreatesParentsAndRoundTrips) {
    TempDir dir;
    SessionBundle b{dir.path() / "Mirvo" / "a b.mirvo", sampleMeta(), {}};
    b.meta.title = "Set up / deploy";
    b.events = {
        {0.5, EventKind::click, {10, 20}, 0, {}, {}, AXInfo{"AXLink", {1, 2, 30, 12}, "a/b"}},
        {0.6, EventKind::keyDown, {10, 20}, {}, "Ctrl+/", {}, {}},
        {0.7, EventKind::scroll, {10, 20}, {}, {}, Vec2{0, -24}, {}},
    };
    b.writeMetadata();

    const std::string eventsText = readFile(b.eventsURL());
    const std::string metaText = readFile(b.metaURL());
    // Events: one compact line each, slashes plain; meta: pretty, slashes escaped.
    EXPECT_EQ(std::count(eventsText.begin(), eventsText.end(), '\n'), 3);
    EXPECT_EQ(eventsText.back(), '\n');
    EXPECT_NE(eventsText.find(R"("key":"Ctrl+/")"), std::string::npos);
    EXPECT_EQ(eventsText.find("\\/"), std::string::npos);
    EXPECT_NE(metaText.find(R"("title": "Set up \/ deploy")"), std::string::npos) << metaText;
    EXPECT_NE(metaText.find('\n'), std::string::npos);

    const SessionBundle loaded = SessionBundle::load(b.url);
    EXPECT_EQ(loaded.meta, b.meta);
    EXPECT_EQ(loaded.events, b.events);
    // Nothing but the two files: no temporaries left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(b.url), {}), 2);
}

TEST(SessionBundle, NoEventsWritesAnEmptyFile) {
    TempDir dir;
    const SessionBundle b{dir.path() / "x.mirvo", sampleMeta(), {}};
    b.writeMetadata();
    EXPECT_EQ(std::filesystem::file_size(b.eventsURL()), 0u);
    EXPECT_TRUE(SessionBundle::load(b.url).events.empty());
}

TEST(SessionBundle, UnwritableRecordLeavesTheBundleAsItWas) {
    TempDir dir;
    SessionBundle b{
        dir.path() / "x.mirvo", sampleMeta(), {{1, EventKind::move, {1, 1}, {}, {}, {}, {}}}};
    b.writeMetadata();
    const std::string metaBefore = readFile(b.metaURL());
    const std::string eventsBefore = readFile(b.eventsURL());

    SessionBundle broken = b;
    broken.meta.title = "renamed";
    broken.events.push_back({std::nan(""), EventKind::move, {1, 1}, {}, {}, {}, {}});
    EXPECT_THROW(broken.writeMetadata(), json::EncodeError);
    EXPECT_EQ(readFile(b.metaURL()), metaBefore);
    EXPECT_EQ(readFile(b.eventsURL()), eventsBefore);

    broken = b;
    broken.meta.duration = INFINITY;
    EXPECT_THROW(broken.writeMetadata(), json::EncodeError);
    EXPECT_EQ(readFile(b.metaURL()), metaBefore);
}

// A bundle may come from anyone: its meta and events are its own regular files, or it does not
// load; and a title that is not valid UTF-8 is shown with replacement characters.
TEST(SessionBundle, LoadTakesOnlyTheBundlesOwnFiles) {
    TempDir dir;
    const auto bundle = dir.path() / "x.mirvo";
    std::filesystem::create_directories(bundle);
    writeText(dir.path() / "meta.json", kMetaText);
    writeText(dir.path() / "events.jsonl", kClick);
    const auto writeBundle = [&](const std::string& meta) {
        for (const char* name : {"meta.json", "events.jsonl"})
            std::filesystem::remove(bundle / name);
        writeText(bundle / "meta.json", meta);
        writeText(bundle / "events.jsonl", kClick);
    };
    for (const char* linked : {"meta.json", "events.jsonl"}) {
        SCOPED_TRACE(linked);
        writeBundle(kMetaText);
        std::filesystem::remove(bundle / linked);
        std::filesystem::create_symlink(dir.path() / linked, bundle / linked);
        try {
            SessionBundle::load(bundle);
            ADD_FAILURE() << "loaded through the link";
        } catch (const std::system_error& e) {
            EXPECT_EQ(e.code().value(), ELOOP);
        }
    }

    std::string meta = kMetaText;
    meta.insert(meta.size() - 1, ",\"title\":\"Caf\xE9\",\"appName\":\"\xFF\"");
    writeBundle(meta);
    const SessionBundle loaded = SessionBundle::load(bundle);
    EXPECT_EQ(loaded.meta.title, "Caf\uFFFD");
    EXPECT_EQ(loaded.meta.appName, "\uFFFD");
    EXPECT_EQ(loaded.events.size(), 1u);
    // A text that is not JSON stays an error, valid UTF-8 or not.
    EXPECT_THROW(SessionBundle::decodeMeta("{\"title\":\"\xE9"), json::DecodeError);
}

// What capture and the recovery of a cut-off take write stays in the bundle: a link found there
// is replaced, and a bundle folder that is a link is refused.
TEST(SessionBundle, WriteMetadataNeverWritesWhereALinkLeads) {
    TempDir dir;
    const auto documents = dir.path() / "documents";
    std::filesystem::create_directories(documents);
    writeText(documents / "a.txt", "the user's");
    SessionBundle b{dir.path() / "x.mirvo", sampleMeta(), {}};
    std::filesystem::create_directories(b.url);
    std::filesystem::create_symlink(documents / "a.txt", b.metaURL());
    std::filesystem::create_symlink(documents / "new.txt", b.eventsURL());
    b.writeMetadata();
    EXPECT_EQ(readFile(documents / "a.txt"), "the user's");
    EXPECT_FALSE(std::filesystem::exists(documents / "new.txt"));
    EXPECT_EQ(SessionBundle::load(b.url).meta, b.meta);

    SessionBundle linked{dir.path() / "linked.mirvo", sampleMeta(), {}};
    std::filesystem::create_directory_symlink(documents, linked.url);
    try {
        linked.writeMetadata();
        ADD_FAILURE() << "written into the linked folder";
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code().value(), ELOOP);
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(documents), {}), 1);
}

TEST(SessionBundle, MetaKeysStandInSortedOrder) {
    SessionMeta m = sampleMeta();
    m.webcamOffset = 1;
    m.systemAudioOffset = 2;
    m.title = "t";
    const std::string text = SessionBundle::encodeMeta(m);
    const char* order[] = {"appName",     "duration",    "narrationOffset", "nominalFPS",
                           "pixelHeight", "pixelWidth",  "scaleFactor",     "systemAudioOffset",
                           "title",       "webcamOffset"};
    std::size_t last = 0;
    for (const char* key : order) {
        const std::size_t at = text.find(std::string("\"") + key + "\"");
        ASSERT_NE(at, std::string::npos) << key;
        EXPECT_GT(at, last) << key;
        last = at;
    }
}

}  // namespace
