#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <stop_token>
#include <thread>

#include "core/Cancelled.h"
#include "core/FileIO.h"
#include "core/tests/TempDir.h"
#include "intelligence/LocalModelServer.h"
#include "intelligence/SemanticAnalyzer.h"
#include "intelligence/tests/CacheLinks.h"
#include "intelligence/tests/Events.h"
#include "intelligence/tests/FakeModelServer.h"

namespace mirvo {
namespace {

using namespace std::chrono_literals;
using SemanticAnalyzer::KeyMoment;
using testing::click;
using testing::eventOf;
using testing::FakeModelServer;
using testing::key;
using testing::TempDir;

TEST(SemanticAnalyzer, KeyMomentsFromTypingBurstsAndTitledClicks) {
    std::vector<InputEvent> thirty;
    std::vector<KeyMoment> first24;
    for (int i = 0; i < 30; ++i) {
        thirty.push_back(click(i, "B" + std::to_string(i)));
        if (i < 24) first24.push_back({double(i), "clicked \"B" + std::to_string(i) + "\""});
    }
    const struct {
        const char* name;
        std::vector<InputEvent> events;
        std::vector<KeyMoment> expected;
    } cases[] = {
        {"a pause over 0.55 s starts a burst",
         {key(1.0), key(1.3), key(1.8), key(2.6)},
         {{1.0, "typed into a field"}, {2.6, "typed into a field"}}},
        {"titles trimmed; blank titles and untitled clicks give nothing",
         {click(1, "  Send \n"), click(2, "   "), click(3)},
         {{1, "clicked \"Send\""}}},
        {"other kinds give nothing",
         {eventOf(EventKind::mouseUp, 1), eventOf(EventKind::scroll, 2),
          eventOf(EventKind::move, 3), eventOf(EventKind::dragStart, 4),
          eventOf(EventKind::dragEnd, 5)},
         {}},
        {"typing and clicks interleaved",
         {click(0.5, "New"), key(1), key(1.2), click(1.4, "Save"), key(1.5)},
         {{0.5, "clicked \"New\""}, {1, "typed into a field"}, {1.4, "clicked \"Save\""}}},
        {"30 moments keep the first 24", thirty, first24},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SemanticAnalyzer::keyMoments(c.events, SessionMeta{}), c.expected) << c.name;
}

TEST(SemanticAnalyzer, PromptTimes) {
    const struct {
        double seconds;
        const char* expected;
    } cases[] = {
        {65.34, "1:05.3"}, {5.26, "0:05.3"}, {119.96, "1:60.0"}, {0, "0:00.0"}, {600, "10:00.0"}};
    for (const auto& c : cases)
        EXPECT_EQ(SemanticAnalyzer::promptTime(c.seconds), c.expected) << c.seconds;
}

TEST(SemanticAnalyzer, PromptListsMomentsAndNarration) {
    const std::vector<KeyMoment> moments{{1.2, "clicked \"New Invoice\""},
                                         {5.26, "typed into a field"},
                                         {65.34, "clicked \"Send\""}};
    SessionMeta withApp;
    withApp.appName = "Ledger";
    const std::vector<TranscriptSegment> narration{
        {0.4, 2.0, "Let's make an invoice."}, {3, 4, ""}, {64.98, 66, "And send it."}};
    const std::vector<TranscriptSegment> silent{{0.4, 2.0, ""}, {3, 4, ""}};
    const struct {
        const char* name;
        const SessionMeta& meta;
        const std::vector<TranscriptSegment>& transcript;
        const char* expected;
    } cases[] = {
        {"app and narration", withApp, narration,
         "App: Ledger\n"
         "Actions, in order:\n"
         "0. [0:01.2] clicked \"New Invoice\"\n"
         "1. [0:05.3] typed into a field\n"
         "2. [1:05.3] clicked \"Send\"\n"
         "Narration:\n"
         "[0:00.4] \"Let's make an invoice.\"\n"
         "[1:05.0] \"And send it.\""},
        {"no app; empty texts give no narration block", SessionMeta{}, silent,
         "Actions, in order:\n"
         "0. [0:01.2] clicked \"New Invoice\"\n"
         "1. [0:05.3] typed into a field\n"
         "2. [1:05.3] clicked \"Send\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SemanticAnalyzer::prompt(moments, c.meta, c.transcript), c.expected) << c.name;
}

// A recording whose key moments are, by index: 0 at 1.0 s clicked "New Invoice", 1 at 5.26 s
// typed, 2 at 8.0 s clicked "Add Line", 3 at 8.0 s typed, 4 at 65.34 s clicked "Preview", 5 at
// 70.0 s clicked "Send"; with narration.
struct Recording {
    SessionMeta meta;
    std::vector<InputEvent> events{click(1.0, "New Invoice"), key(5.26), key(5.5),
                                   click(8.0, "Add Line"),    key(8.0),  click(65.34, "Preview"),
                                   click(70.0, " Send ")};
    std::vector<TranscriptSegment> transcript{
        {0.2, 1.5, "Let's bill a client."}, {2, 3, ""}, {64.5, 66, "Check it and send."}};
    Recording() { meta.appName = "Ledger"; }
};

// The model server on the fake, answering its health check.
struct ReadyModel {
    FakeModelServer server;
    LocalModelServer model{server.address(), {1s, 5s}};
    ReadyModel() { server.health(200); }
};

const char* const kExpectedPrompt =
    "App: Ledger\n"
    "Actions, in order:\n"
    "0. [0:01.0] clicked \"New Invoice\"\n"
    "1. [0:05.3] typed into a field\n"
    "2. [0:08.0] clicked \"Add Line\"\n"
    "3. [0:08.0] typed into a field\n"
    "4. [1:05.3] clicked \"Preview\"\n"
    "5. [1:10.0] clicked \"Send\"\n"
    "Narration:\n"
    "[0:00.2] \"Let's bill a client.\"\n"
    "[1:04.5] \"Check it and send.\"";

const char* const kExpectedSchema = R"({
  "title": "SemanticRead",
  "type": "object",
  "properties": {
    "heroIndex": {
      "type": "integer",
      "description": "Index (from the numbered list) of the single climactic moment the video builds toward - the payoff action, not setup like opening panels or filling fields"
    },
    "chapters": {
      "type": "array",
      "description": "2 to 4 chapters in chronological order. The first starts at index 0; every later chapter starts at a strictly larger index. Together they cover the whole recording",
      "items": {
        "title": "ChapterRead",
        "type": "object",
        "properties": {
          "startIndex": {
            "type": "integer",
            "description": "Index of the moment this chapter starts at; the first chapter starts at index 0"
          },
          "title": {
            "type": "string",
            "description": "2-4 word title describing what happens in that stretch of the demo, sentence case, no punctuation - a section name like 'Creating the invoice', never just a button's own label"
          }
        },
        "required": [
          "startIndex",
          "title"
        ],
        "additionalProperties": false
      }
    }
  },
  "required": [
    "heroIndex",
    "chapters"
  ],
  "additionalProperties": false
})";

TEST(SemanticRead, SendsThePromptInstructionsAndSchema) {
    const Recording recording;
    ReadyModel ready;
    ready.server.chat(R"({"heroIndex":5,"chapters":[{"startIndex":0,"title":"Drafting"}]})");
    const TempDir bundle;
    ASSERT_TRUE(SemanticAnalyzer::loadOrAnalyze(ready.model, bundle.path(), recording.meta,
                                                recording.events, recording.transcript));
    const auto requests = ready.server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].path, "/health");
    const auto body = nlohmann::ordered_json::parse(requests[1].body);
    EXPECT_EQ(body["messages"][0]["content"],
              "You analyze screen recordings of product demos. You get a numbered list of the "
              "user's actions in order (button titles they clicked, when they typed) and "
              "sometimes what they said while recording. Identify the story: which single action "
              "is the payoff the demo builds toward, and how the recording splits into a few "
              "named chapters. Be literal and specific to the given actions; never invent actions "
              "that are not listed.");
    EXPECT_EQ(body["messages"][1]["content"],
              std::string(kExpectedPrompt) +
                  "\n\nRespond with a JSON object that follows this JSON Schema:\n" +
                  kExpectedSchema);
    EXPECT_EQ(body["response_format"]["json_schema"]["schema"].dump(2), kExpectedSchema);
}

TEST(SemanticRead, AnswersBecomeNotesWithoutWhatDoesNotFit) {
    const Recording recording;
    const double t[] = {1.0, 5.26, 8.0, 8.0, 65.34, 70.0};  // the moments' times by index
    using Chapters = std::vector<SemanticNotes::Chapter>;
    const struct {
        const char* name;
        const char* answer;
        SemanticNotes expected;
    } cases[] = {
        {"hero and chapters",
         R"({"heroIndex":5,"chapters":[{"startIndex":0,"title":"Drafting the invoice"},
             {"startIndex":2,"title":"Adding lines"},{"startIndex":4,"title":"Sending it"}]})",
         {t[5],
          Chapters{{t[0], "Drafting the invoice"}, {t[2], "Adding lines"}, {t[4], "Sending it"}}}},
        {"hero index one past the list", R"({"heroIndex":6,"chapters":[]})", {std::nullopt, {}}},
        {"negative hero index", R"({"heroIndex":-1,"chapters":[]})", {std::nullopt, {}}},
        {"a chapter earlier than the one kept before is dropped",
         R"({"heroIndex":0,"chapters":[{"startIndex":0,"title":"A"},{"startIndex":4,"title":"B"},
             {"startIndex":2,"title":"C"},{"startIndex":5,"title":"D"}]})",
         {t[0], Chapters{{t[0], "A"}, {t[4], "B"}, {t[5], "D"}}}},
        {"a chapter at the same time as the one kept before is dropped",
         R"({"heroIndex":4,"chapters":[{"startIndex":2,"title":"Lines"},
             {"startIndex":3,"title":"Typing lines"},{"startIndex":4,"title":"Preview"}]})",
         {t[4], Chapters{{t[2], "Lines"}, {t[4], "Preview"}}}},
        {"indices outside the list are dropped",
         R"({"heroIndex":1,"chapters":[{"startIndex":-1,"title":"Before"},
             {"startIndex":1,"title":"Typing"},{"startIndex":6,"title":"After"}]})",
         {t[1], Chapters{{t[1], "Typing"}}}},
        {"blank titles dropped, titles trimmed",
         R"({"heroIndex":2,"chapters":[{"startIndex":0,"title":"  \n"},
             {"startIndex":1,"title":"  Filling in \n"}]})",
         {t[2], Chapters{{t[1], "Filling in"}}}},
    };
    for (const auto& c : cases) {
        ReadyModel ready;
        ready.server.chat(c.answer);
        const TempDir bundle;
        EXPECT_EQ(SemanticAnalyzer::loadOrAnalyze(ready.model, bundle.path(), recording.meta,
                                                  recording.events, recording.transcript),
                  c.expected)
            << c.name;
        EXPECT_EQ(readFile(SemanticAnalyzer::cacheURL(bundle.path())), json::encode(c.expected))
            << c.name;
    }
}

TEST(SemanticRead, ACacheThatIsNoFileOfTheBundleIsReadAgainAndReplaced) {
    const Recording recording;
    ReadyModel ready;
    ready.server.chat(R"({"heroIndex":5,"chapters":[]})");
    const TempDir bundle;
    const SemanticNotes expected{70.0, {}};
    testing::expectTheCacheStaysInTheBundle(SemanticAnalyzer::cacheURL(bundle.path()), [&] {
        EXPECT_EQ(SemanticAnalyzer::loadOrAnalyze(ready.model, bundle.path(), recording.meta,
                                                  recording.events, recording.transcript),
                  expected);
    });
    EXPECT_EQ(readFile(SemanticAnalyzer::cacheURL(bundle.path())), json::encode(expected));
}

TEST(SemanticRead, NoNotesAndNothingWrittenWithoutAnAnswer) {
    const Recording recording;
    enum class Server { none, loading, missingKey, failing };
    const struct {
        const char* name;
        Server server;
        std::vector<InputEvent> events;
        std::size_t requests;
    } cases[] = {
        {"no server", Server::none, recording.events, 0},
        {"model still loading", Server::loading, recording.events, 1},
        {"an answer without chapters", Server::missingKey, recording.events, 2},
        {"a failing server", Server::failing, recording.events, 2},
        {"two titled clicks are too few moments",
         Server::missingKey,
         {click(1, "Open"), click(2, "Close")},
         0},
    };
    for (const auto& c : cases) {
        FakeModelServer server;
        std::string address = server.address();
        switch (c.server) {
            case Server::none:
                address = FakeModelServer::closedAddress();
                break;
            case Server::loading:
                server.health(503);
                server.chat(R"({"heroIndex":0,"chapters":[]})");
                break;
            case Server::missingKey:
                server.health(200);
                server.chat(R"({"heroIndex":0})");
                break;
            case Server::failing:
                server.health(200);
                server.answer("/v1/chat/completions", {500, R"({"error":"out of memory"})"});
                break;
        }
        LocalModelServer model(address, {1s, 5s});
        const TempDir bundle;
        EXPECT_EQ(SemanticAnalyzer::loadOrAnalyze(model, bundle.path(), recording.meta, c.events,
                                                  recording.transcript),
                  std::nullopt)
            << c.name;
        EXPECT_FALSE(std::filesystem::exists(SemanticAnalyzer::cacheURL(bundle.path()))) << c.name;
        EXPECT_EQ(server.requests().size(), c.requests) << c.name;
    }
}

// Waits until `server` has seen `count` requests; false after 10 s.
bool awaitRequests(const FakeModelServer& server, std::size_t count) {
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (server.requests().size() < count) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

TEST(SemanticRead, AStopEndsAReadTheServerNeverAnswersAndWritesNothing) {
    const Recording recording;
    FakeModelServer server;
    server.health(200);
    server.answer("/v1/chat/completions", {.silent = true});
    std::stop_source stop;
    // Without the stop the read waits out a model's five-minute time-out.
    LocalModelServer model(server.address(), {}, stop.get_token());
    const TempDir bundle;
    auto read = std::async(std::launch::async, [&] {
        return SemanticAnalyzer::loadOrAnalyze(model, bundle.path(), recording.meta,
                                               recording.events, recording.transcript);
    });
    ASSERT_TRUE(awaitRequests(server, 2));  // the health check and the silent chat
    stop.request_stop();
    ASSERT_EQ(read.wait_for(5s), std::future_status::ready);
    EXPECT_THROW(read.get(), Cancelled);
    EXPECT_FALSE(std::filesystem::exists(SemanticAnalyzer::cacheURL(bundle.path())));

    // A stopped handle asks nothing more.
    EXPECT_THROW(model.availability(), Cancelled);
    EXPECT_EQ(server.requests().size(), 2u);
}

TEST(SemanticRead, AnyCacheThatDecodesIsUsedAsStored) {
    const Recording recording;
    const struct {
        const char* name;
        const char* cached;
        std::optional<SemanticNotes> expected;  // none: read afresh
    } cases[] = {
        {"no chapters and no hero", R"({"chapters": []})", SemanticNotes{}},
        {"hero and a chapter",
         R"({"heroSourceTime": 3.5, "chapters": [{"sourceTime": 1, "title": "Start"}]})",
         SemanticNotes{3.5, {{1, "Start"}}}},
        {"corrupt", R"({"chapters": [)", std::nullopt},
        {"not notes", R"({"hero": 1})", std::nullopt},
    };
    const SemanticNotes fresh{70.0, {{1.0, "Drafting"}}};
    for (const auto& c : cases) {
        ReadyModel ready;
        ready.server.chat(R"({"heroIndex":5,"chapters":[{"startIndex":0,"title":"Drafting"}]})");
        const TempDir bundle;
        replaceFile(SemanticAnalyzer::cacheURL(bundle.path()), c.cached);
        const auto notes = SemanticAnalyzer::loadOrAnalyze(
            ready.model, bundle.path(), recording.meta, recording.events, recording.transcript);
        if (c.expected) {
            EXPECT_EQ(notes, c.expected) << c.name;
            EXPECT_TRUE(ready.server.requests().empty()) << c.name << ": the model was asked";
            EXPECT_EQ(readFile(SemanticAnalyzer::cacheURL(bundle.path())), c.cached) << c.name;
        } else {
            EXPECT_EQ(notes, fresh) << c.name;
            EXPECT_EQ(readFile(SemanticAnalyzer::cacheURL(bundle.path())), json::encode(fresh))
                << c.name;
        }
    }
}

}  // namespace
}  // namespace mirvo
