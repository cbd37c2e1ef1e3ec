#include <gtest/gtest.h>

#include <chrono>

#include "intelligence/CopyGenerator.h"
#include "intelligence/LocalModelServer.h"
#include "intelligence/SemanticAnalyzer.h"
#include "intelligence/tests/FakeModelServer.h"
#include "platform/tests/RunawayHttpServer.h"

namespace mirvo {
namespace {

using namespace std::chrono_literals;
using testing::FakeModelServer;
using Availability = LanguageModel::Availability;

const LocalModelServer::Timeouts kQuick{300ms, 5s};

// An address where nothing listens: a port just given back by a server that is gone.
std::string nobodyThere() {
    const FakeModelServer gone;
    return gone.address();
}

nlohmann::ordered_json tinySchema() {
    return nlohmann::ordered_json::parse(R"({
        "title": "Tiny",
        "type": "object",
        "properties": {
            "word": {"type": "string", "description": "One word"},
            "count": {"type": "integer"},
            "parts": {"type": "array", "items": {"type": "object",
                      "properties": {"at": {"type": "integer"}}, "required": ["at"]}}
        },
        "required": ["word", "count", "parts"]
    })");
}

TEST(LocalModelServer, AvailabilityAndStatusFromTheHealthCheck) {
    const struct {
        const char* name;
        std::optional<FakeModelServer::Reply> reply;  // none: /health not answered (404)
        Availability availability;
        CopyEngineStatus status;
    } cases[] = {
        {"ready", FakeModelServer::Reply{200, R"({"status":"ok"})"}, Availability::ready,
         CopyEngineStatus::available},
        {"loading its model", FakeModelServer::Reply{503, R"({"error":{"code":503}})"},
         Availability::loading, CopyEngineStatus::modelDownloading},
        {"no health check", std::nullopt, Availability::absent, CopyEngineStatus::unsupported},
        {"failing", FakeModelServer::Reply{500, "{}"}, Availability::absent,
         CopyEngineStatus::unsupported},
        {"silent", FakeModelServer::Reply{200, "{}", true}, Availability::absent,
         CopyEngineStatus::unsupported},
    };
    for (const auto& c : cases) {
        FakeModelServer server;
        if (c.reply) server.answer("/health", *c.reply);
        LocalModelServer model(server.address(), kQuick);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(model.availability(), c.availability) << c.name;
        EXPECT_EQ(CopyGenerator::status(model), c.status) << c.name;
        EXPECT_LT(std::chrono::steady_clock::now() - start, 3s) << c.name;
        const auto requests = server.requests();
        ASSERT_EQ(requests.size(), 2u) << c.name;
        EXPECT_EQ(requests[0].method, "GET");
        EXPECT_EQ(requests[0].path, "/health");
    }
    LocalModelServer absent(nobodyThere(), kQuick);
    EXPECT_EQ(CopyGenerator::status(absent), CopyEngineStatus::unsupported);
}

TEST(LocalModelServer, SendsInstructionsPromptAndStrictSchema) {
    FakeModelServer server;
    server.chat(R"({"word":"ok","count":2,"parts":[{"at":1}]})");
    LocalModelServer model(server.address(), kQuick);
    const auto schema = tinySchema();
    EXPECT_EQ(model.generate("Be brief.", "Say ok.", schema),
              json::Json::parse(R"({"word":"ok","count":2,"parts":[{"at":1}]})"));

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/v1/chat/completions");
    const auto body = nlohmann::ordered_json::parse(requests[0].body);
    const auto expected = nlohmann::ordered_json{
        {"messages", nlohmann::ordered_json::array(
                         {{{"role", "system"}, {"content", "Be brief."}},
                          {{"role", "user"},
                           {"content",
                            "Say ok.\n\nRespond with a JSON object that follows this JSON "
                            "Schema:\n" +
                                schema.dump(2)}}})},
        {"response_format",
         {{"type", "json_schema"},
          {"json_schema", {{"name", "Tiny"}, {"strict", true}, {"schema", schema}}}}}};
    EXPECT_EQ(body.dump(2), expected.dump(2));  // the dump compares the key order too
}

TEST(LocalModelServer, UsesOnlyCompleteAnswersThatFitTheSchema) {
    auto chatBody = [](const std::string& content) {
        return nlohmann::json{
            {"choices", {{{"finish_reason", "stop"}, {"message", {{"content", content}}}}}}}
            .dump();
    };
    const struct {
        const char* name;
        FakeModelServer::Reply reply;
    } cases[] = {
        {"server error", {500, R"({"error":"boom"})"}},
        {"reply not JSON", {200, "<html>"}},
        {"no choices", {200, R"({"choices":[]})"}},
        {"answer not JSON", {200, chatBody("word: ok")}},
        {"missing key", {200, chatBody(R"({"word":"ok","parts":[]})")}},
        {"wrong type", {200, chatBody(R"({"word":"ok","count":"2","parts":[]})")}},
        {"fraction for an integer", {200, chatBody(R"({"word":"ok","count":1.5,"parts":[]})")}},
        {"null for a string", {200, chatBody(R"({"word":null,"count":1,"parts":[]})")}},
        {"item missing its key", {200, chatBody(R"({"word":"ok","count":1,"parts":[{}]})")}},
        {"not an object", {200, chatBody(R"(["ok",1,[]])")}},
        {"cut off at the token limit",
         {200,
          nlohmann::json{{"choices",
                          {{{"finish_reason", "length"},
                            {"message", {{"content", R"({"word":"ok","count":1,"parts":[]})"}}}}}}}
              .dump()}},
    };
    for (const auto& c : cases) {
        FakeModelServer server;
        server.answer("/v1/chat/completions", c.reply);
        LocalModelServer model(server.address(), kQuick);
        EXPECT_THROW(model.generate("", "", tinySchema()), std::runtime_error) << c.name;
    }

    LocalModelServer absent(nobodyThere(), kQuick);
    EXPECT_THROW(absent.generate("", "", tinySchema()), CopyGenerator::CopyError);

    FakeModelServer silent;
    silent.answer("/v1/chat/completions", {200, "", true});
    LocalModelServer slow(silent.address(), {300ms, 300ms});
    try {
        slow.generate("", "", tinySchema());
        ADD_FAILURE() << "a silent server answered";
    } catch (const CopyGenerator::CopyError&) {
        ADD_FAILURE() << "a time-out is the model's failure, not a missing server";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("/v1/chat/completions"), std::string::npos);
    }
}

// A server that answers without end, with a length past the bound, stops midway or never answers
// fails the status check, the video copy and the semantic read as any failed request does, and
// nothing of its answer is kept past the bound.
TEST(LocalModelServer, AnAnswerPastItsBoundsFailsLikeAnyFailedRequest) {
    using Manner = mirvo::testing::RunawayHttpServer::Manner;
    // Only a server that never answers waits out the whole time-out; otherwise that is long enough
    // for gigabytes to come, and for a stalled answer to be seen ending by its silence.
    const struct {
        const char* name;
        Manner manner;
        std::chrono::milliseconds generation;
    } cases[] = {
        {"endless", Manner::endless, 20s},
        {"a length past the bound", Manner::huge, 20s},
        {"stalls midway", Manner::stalls, 20s},
        {"never answers", Manner::never, 1s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const mirvo::testing::RunawayHttpServer server(c.manner, R"({"choices":[{"message":")");
        const mirvo::testing::PeakMemory memory;
        if (!memory.available()) GTEST_SKIP() << "the kernel does not reset the peak memory";
        LocalModelServer model(server.address(), {300ms, c.generation, 500ms});
        EXPECT_EQ(CopyGenerator::status(model), CopyEngineStatus::unsupported);
        const auto start = std::chrono::steady_clock::now();
        try {
            CopyGenerator::generate(model, SessionDigest{});
            ADD_FAILURE() << "a video copy came of it";
        } catch (const CopyGenerator::CopyError&) {
            ADD_FAILURE() << "the server was there";
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find("/v1/chat/completions"), std::string::npos)
                << error.what();
        }
        EXPECT_THROW(
            SemanticAnalyzer::analyze(model, {{1, "typed into a field"}}, SessionMeta{}, {}),
            std::runtime_error);
        if (c.manner != Manner::never)
            EXPECT_LT(std::chrono::steady_clock::now() - start, c.generation);
        EXPECT_LT(memory.growth(), 300 << 20);
        EXPECT_EQ(server.requests(), 3);
    }
}

}  // namespace
}  // namespace mirvo
