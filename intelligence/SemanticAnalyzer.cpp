#include "SemanticAnalyzer.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <limits>

#include "core/FileIO.h"
#include "core/Numeric.h"
#include "core/Text.h"
#include "intelligence/CopyGenerator.h"
#include "intelligence/EventFacts.h"

namespace mirvo::SemanticAnalyzer {

const char* const kInstructions =
    "You analyze screen recordings of product demos. You get a numbered list of the user's "
    "actions in order (button titles they clicked, when they typed) and sometimes what they said "
    "while recording. Identify the story: which single action is the payoff the demo builds "
    "toward, and how the recording splits into a few named chapters. Be literal and specific to "
    "the given actions; never invent actions that are not listed.";

namespace {
// A hero moment and a few chapters: far less than this.
constexpr std::size_t kCacheLimit = std::size_t{16} << 20;
}  // namespace

std::filesystem::path cacheURL(const std::filesystem::path& bundleURL) {
    return bundleURL / "semantics.json";
}

std::vector<KeyMoment> keyMoments(const std::vector<InputEvent>& events,
                                  [[maybe_unused]] const SessionMeta& meta) {
    std::vector<KeyMoment> moments;
    TypingBursts bursts;
    for (const InputEvent& event : events) {
        if (event.kind == EventKind::keyDown) {
            if (bursts.startsBurst(event.t)) moments.push_back({event.t, "typed into a field"});
        } else if (auto title = clickedTitle(event)) {
            moments.push_back({event.t, "clicked \"" + *title + "\""});
        }
        if (moments.size() == kMaxMoments) break;
    }
    return moments;
}

std::string promptTime(double seconds) {
    // Whole minutes of the time truncated to whole seconds; clamped so that any stored number
    // converts without overflow.
    const std::int64_t wholeSeconds = clampToInt64(seconds, INT64_MIN, INT64_MAX);
    char text[400];  // room for the largest double's 309 digits
    std::snprintf(text, sizeof text, "%" PRId64 ":%04.1f", wholeSeconds / 60,
                  std::fmod(seconds, 60.0));
    return text;
}

std::string prompt(const std::vector<KeyMoment>& moments, const SessionMeta& meta,
                   const std::vector<TranscriptSegment>& transcript) {
    std::string out;
    auto line = [&out](const std::string& text) {
        if (!out.empty()) out += '\n';
        out += text;
    };
    if (meta.appName) line("App: " + *meta.appName);
    line("Actions, in order:");
    for (std::size_t i = 0; i < moments.size(); ++i)
        line(std::to_string(i) + ". [" + promptTime(moments[i].sourceTime) + "] " +
             moments[i].label);
    bool narrationShown = false;
    for (const TranscriptSegment& segment : transcript) {
        if (segment.text.empty()) continue;
        if (!narrationShown) line("Narration:");
        narrationShown = true;
        line("[" + promptTime(segment.start) + "] \"" + segment.text + "\"");
    }
    return out;
}

nlohmann::ordered_json semanticReadSchema() {
    using nlohmann::ordered_json;
    const ordered_json chapter{
        {"title", "ChapterRead"},
        {"type", "object"},
        {"properties",
         {{"startIndex",
           {{"type", "integer"},
            {"description",
             "Index of the moment this chapter starts at; the first chapter starts at index 0"}}},
          {"title",
           {{"type", "string"},
            {"description",
             "2-4 word title describing what happens in that stretch of the demo, sentence case, "
             "no punctuation - a section name like 'Creating the invoice', never just a button's "
             "own label"}}}}},
        {"required", {"startIndex", "title"}},
        {"additionalProperties", false}};
    return ordered_json{
        {"title", "SemanticRead"},
        {"type", "object"},
        {"properties",
         {{"heroIndex",
           {{"type", "integer"},
            {"description",
             "Index (from the numbered list) of the single climactic moment the video builds "
             "toward - the payoff action, not setup like opening panels or filling fields"}}},
          {"chapters",
           {{"type", "array"},
            {"description",
             "2 to 4 chapters in chronological order. The first starts at index 0; every later "
             "chapter starts at a strictly larger index. Together they cover the whole "
             "recording"},
            {"items", chapter}}}}},
        {"required", {"heroIndex", "chapters"}},
        {"additionalProperties", false}};
}

void from_json(const json::Node& n, ChapterRead& v) {
    v.startIndex = n.get<std::int64_t>("startIndex");
    v.title = n.get<std::string>("title");
}

void from_json(const json::Node& n, SemanticRead& v) {
    v.heroIndex = n.get<std::int64_t>("heroIndex");
    v.chapters = n.get<std::vector<ChapterRead>>("chapters");
}

SemanticNotes notes(std::int64_t heroIndex,
                    const std::vector<std::pair<std::int64_t, std::string>>& chapters,
                    const std::vector<KeyMoment>& moments) {
    const auto n = static_cast<std::int64_t>(moments.size());
    auto inList = [n](std::int64_t index) { return index >= 0 && index < n; };
    SemanticNotes out;
    if (inList(heroIndex))
        out.heroSourceTime = moments[static_cast<std::size_t>(heroIndex)].sourceTime;
    double last = -std::numeric_limits<double>::infinity();
    for (const auto& [index, title] : chapters) {
        if (!inList(index)) continue;
        std::string trimmed = trimWhitespace(title);
        const double time = moments[static_cast<std::size_t>(index)].sourceTime;
        if (trimmed.empty() || !(time > last)) continue;
        out.chapters.push_back({time, std::move(trimmed)});
        last = time;
    }
    return out;
}

SemanticNotes analyze(LanguageModel& model, const std::vector<KeyMoment>& moments,
                      const SessionMeta& meta, const std::vector<TranscriptSegment>& transcript) {
    const json::Json answer =
        model.generate(kInstructions, prompt(moments, meta, transcript), semanticReadSchema());
    const auto read = json::Node(answer).as<SemanticRead>();
    std::vector<std::pair<std::int64_t, std::string>> chapters;
    for (const ChapterRead& chapter : read.chapters)
        chapters.emplace_back(chapter.startIndex, chapter.title);
    return notes(read.heroIndex, chapters, moments);
}

std::optional<SemanticNotes> loadOrAnalyze(LanguageModel& model,
                                           const std::filesystem::path& bundleURL,
                                           const SessionMeta& meta,
                                           const std::vector<InputEvent>& events,
                                           const std::vector<TranscriptSegment>& transcript) {
    try {
        return json::decode<SemanticNotes>(readBundleFile(cacheURL(bundleURL), kCacheLimit));
    } catch (const std::exception&) {
        // No usable cache: read afresh.
    }
    const std::vector<KeyMoment> moments = keyMoments(events, meta);
    if (moments.size() < kMinMoments) return std::nullopt;
    if (CopyGenerator::status(model) != CopyEngineStatus::available) return std::nullopt;
    SemanticNotes result;
    try {
        result = analyze(model, moments, meta, transcript);
    } catch (const std::exception&) {
        return std::nullopt;  // nothing written: a later call asks again
    }
    try {
        replaceBundleFile(cacheURL(bundleURL), json::encode(result));
    } catch (const std::exception&) {
        // The notes stand without their cache; the next call reads afresh.
    }
    return result;
}

}  // namespace mirvo::SemanticAnalyzer
