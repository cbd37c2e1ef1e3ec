#pragma once
// The language model of a server on this computer that speaks the OpenAI-compatible chat API
// with JSON-schema constrained answers, as llama.cpp's llama-server does.
//   availability: GET /health, which llama-server answers 200 once its model is loaded and 503
//     while it is still loading it; any other answer, none within the short time-out, or no
//     server at all is `absent`.
//   generate: POST /v1/chat/completions with the instructions as the system message, the prompt
//     (with the schema appended) as the user message and the schema as a strict "json_schema"
//     response format; the answer is the first choice's message content, parsed as JSON.
// Only loopback addresses are ever contacted (platform/net/LoopbackHttp).
#include <chrono>
#include <cstddef>
#include <stop_token>
#include <string>
#include <string_view>

#include "intelligence/LanguageModel.h"

namespace mirvo {

// Where the application looks for the model server.
inline constexpr std::string_view kLocalModelServerAddress = "http://127.0.0.1:8080";

struct LocalModelServerTimeouts {
    std::chrono::milliseconds health{800};
    // A model on the processor may take minutes for one answer.
    std::chrono::milliseconds generation{std::chrono::minutes(5)};
    // Once the server has begun an answer, a pause this long means it hangs.
    std::chrono::milliseconds silence{std::chrono::seconds(30)};
};

class LocalModelServer final : public LanguageModel {
  public:
    using Timeouts = LocalModelServerTimeouts;

    // `address`: "http://" and a loopback host with its port, no trailing slash; any other address
    // throws LoopbackHttp::HttpError (notLoopback). Contacts nothing yet. Once `stop` stops, every
    // request ends within about a second, and availability() and generate() throw Cancelled
    // (core/Cancelled.h).
    explicit LocalModelServer(std::string address = std::string(kLocalModelServerAddress),
                              Timeouts timeouts = {}, std::stop_token stop = {});

    Availability availability() override;
    json::Json generate(std::string_view instructions, std::string_view prompt,
                        const nlohmann::ordered_json& schema) override;

    // The longest answers taken: a health check says a word or two, and a generation is a few
    // sentences of JSON; a longer answer is a server gone wrong and fails like any other.
    static constexpr std::size_t kMaxHealthBytes = 64 * 1024;
    static constexpr std::size_t kMaxAnswerBytes = 16 * 1024 * 1024;

    // The words between the prompt and the schema in the user message.
    static constexpr std::string_view kSchemaLead =
        "\n\nRespond with a JSON object that follows this JSON Schema:\n";

  private:
    std::string m_address;
    Timeouts m_timeouts;
    std::stop_token m_stop;
};

}  // namespace mirvo
