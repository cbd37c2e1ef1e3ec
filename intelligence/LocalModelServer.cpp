#include "LocalModelServer.h"

#include <optional>
#include <stdexcept>

#include "intelligence/CopyGenerator.h"
#include "platform/net/LoopbackHttp.h"

namespace mirvo {
namespace {

using nlohmann::ordered_json;

std::string dumped(const ordered_json& value, int indent = -1) {
    // Invalid UTF-8 in a title must not stop the request; the model sees a replacement character.
    return value.dump(indent, ' ', false, ordered_json::error_handler_t::replace);
}

[[noreturn]] void fail(const std::string& why) {
    throw std::runtime_error("language model server: " + why);
}

// The key path of the first part of `value` that does not fit `schema` (its types, required keys,
// properties and array items), or absent when all of it fits.
std::optional<std::string> mismatch(const json::Json& value, const ordered_json& schema,
                                    const std::string& path) {
    const std::string type = schema.value("type", "");
    bool fits = true;
    if (type == "object") {
        if (!value.is_object()) return path;
        if (auto required = schema.find("required"); required != schema.end())
            for (const auto& key : *required)
                if (key.is_string() && !value.contains(key.get<std::string>()))
                    return path + "." + key.get<std::string>();
        if (auto properties = schema.find("properties"); properties != schema.end())
            for (const auto& [key, property] : properties->items())
                if (auto member = value.find(key); member != value.end())
                    if (auto bad = mismatch(*member, property, path + "." + key)) return bad;
    } else if (type == "array") {
        if (!value.is_array()) return path;
        if (auto items = schema.find("items"); items != schema.end())
            for (std::size_t i = 0; i < value.size(); ++i)
                if (auto bad = mismatch(value[i], *items, path + "[" + std::to_string(i) + "]"))
                    return bad;
    } else if (type == "string") {
        fits = value.is_string();
    } else if (type == "integer") {
        fits = value.is_number_integer();
    } else if (type == "number") {
        fits = value.is_number();
    } else if (type == "boolean") {
        fits = value.is_boolean();
    }
    if (!fits) return path;
    return std::nullopt;
}

}  // namespace

LocalModelServer::LocalModelServer(std::string address, Timeouts timeouts, std::stop_token stop)
    : m_address(std::move(address)), m_timeouts(timeouts), m_stop(std::move(stop)) {
    LoopbackHttp::checkUrl(m_address);
}

LanguageModel::Availability LocalModelServer::availability() {
    try {
        const LoopbackHttp::Response response =
            LoopbackHttp::get(m_address + "/health", m_timeouts.health, m_stop,
                              {kMaxHealthBytes, m_timeouts.silence});
        if (response.status == 200) return Availability::ready;
        if (response.status == 503) return Availability::loading;
    } catch (const LoopbackHttp::HttpError&) {
        // No answer in time: as good as no server.
    }
    return Availability::absent;
}

json::Json LocalModelServer::generate(std::string_view instructions, std::string_view prompt,
                                      const nlohmann::ordered_json& schema) {
    ordered_json system{{"role", "system"}, {"content", instructions}};
    ordered_json user{
        {"role", "user"},
        {"content", std::string(prompt) + std::string(kSchemaLead) + dumped(schema, 2)}};
    ordered_json format;
    format["type"] = "json_schema";
    format["json_schema"]["name"] =
        schema.contains("title") && schema["title"].is_string() ? schema["title"] : "answer";
    format["json_schema"]["strict"] = true;
    format["json_schema"]["schema"] = schema;
    ordered_json request;
    request["messages"] = ordered_json::array({std::move(system), std::move(user)});
    request["response_format"] = std::move(format);

    LoopbackHttp::Response response;
    try {
        response = LoopbackHttp::postJson(m_address + "/v1/chat/completions", dumped(request),
                                          m_timeouts.generation, m_stop,
                                          {kMaxAnswerBytes, m_timeouts.silence});
    } catch (const LoopbackHttp::HttpError& error) {
        if (error.kind() == LoopbackHttp::HttpError::Kind::unreachable)
            throw CopyGenerator::CopyError(CopyGenerator::CopyError::Case::unavailable);
        throw;
    }
    if (response.status != 200)
        fail("HTTP " + std::to_string(response.status) + ": " + response.body.substr(0, 300));

    const json::Json reply = json::Json::parse(response.body, nullptr, false);
    if (reply.is_discarded()) fail("the reply is not JSON");
    const json::Json* choice = nullptr;
    if (auto choices = reply.find("choices");
        choices != reply.end() && choices->is_array() && !choices->empty())
        choice = &choices->front();
    if (!choice || !choice->is_object()) fail("the reply has no choice");
    // A reply cut off at the token limit is not a complete answer, even when its text parses.
    if (auto reason = choice->find("finish_reason");
        reason != choice->end() && reason->is_string() && *reason != "stop")
        fail("the answer ended with " + reason->get<std::string>());
    const auto message = choice->find("message");
    if (message == choice->end() || !message->is_object() || !message->contains("content") ||
        !(*message)["content"].is_string())
        fail("the reply has no message text");
    json::Json answer = json::Json::parse((*message)["content"].get<std::string>(), nullptr, false);
    if (answer.is_discarded()) fail("the answer is not JSON");
    if (auto bad = mismatch(answer, schema, "answer")) fail("the answer does not fit at " + *bad);
    return answer;
}

}  // namespace mirvo
