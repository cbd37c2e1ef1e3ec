#pragma once
// The story of a recording read by the local language model: the hero moment (the payoff action
// the demo builds toward) and two to four named chapters, from a numbered list of key moments
// (typing bursts, clicks on titled elements) and the narration. Cached as "semantics.json" in the
// bundle. Stateless.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/AnalysisRecords.h"
#include "core/InputEvent.h"
#include "core/SessionMeta.h"
#include "core/SideMediaPlans.h"
#include "intelligence/LanguageModel.h"

namespace mirvo::SemanticAnalyzer {

// One entry of the numbered list shown to the model.
struct KeyMoment {
    double sourceTime = 0;
    std::string label;  // "typed into a field" or "clicked \"<title>\""
    bool operator==(const KeyMoment&) const = default;
};

// The answer the model fills in: indices into the list of key moments.
struct ChapterRead {
    std::int64_t startIndex = 0;
    std::string title;
    bool operator==(const ChapterRead&) const = default;
};
struct SemanticRead {
    std::int64_t heroIndex = 0;
    std::vector<ChapterRead> chapters;
    bool operator==(const SemanticRead&) const = default;
};

inline constexpr std::size_t kMaxMoments = 24;
inline constexpr std::size_t kMinMoments = 3;

// The cached notes, else a fresh read written to the cache. No notes when there are fewer than 3
// key moments, the model is not available or it fails; nothing is written then, so a later call
// tries again. Throws nothing but the model's Cancelled (core/Cancelled.h), with nothing written.
// Blocking; any thread.
std::optional<SemanticNotes> loadOrAnalyze(LanguageModel& model,
                                           const std::filesystem::path& bundleURL,
                                           const SessionMeta& meta,
                                           const std::vector<InputEvent>& events,
                                           const std::vector<TranscriptSegment>& transcript);

// "semantics.json" in the bundle folder.
std::filesystem::path cacheURL(const std::filesystem::path& bundleURL);

// The numbered list: one moment per typing burst and per click on a titled element, at most 24.
// Pure.
std::vector<KeyMoment> keyMoments(const std::vector<InputEvent>& events, const SessionMeta& meta);

// Asks the model and maps its answer to notes. Throws the model's error. Blocking; any thread.
SemanticNotes analyze(LanguageModel& model, const std::vector<KeyMoment>& moments,
                      const SessionMeta& meta, const std::vector<TranscriptSegment>& transcript);

// Maps an answer to notes: a hero index outside the list gives no hero; a chapter outside the
// list, with an empty title or not later than the previous chapter kept is dropped. Pure.
SemanticNotes notes(std::int64_t heroIndex,
                    const std::vector<std::pair<std::int64_t, std::string>>& chapters,
                    const std::vector<KeyMoment>& moments);

// What analyze() sends: the instructions, the prompt and the schema of SemanticRead.
extern const char* const kInstructions;
std::string prompt(const std::vector<KeyMoment>& moments, const SessionMeta& meta,
                   const std::vector<TranscriptSegment>& transcript);
nlohmann::ordered_json semanticReadSchema();

// A time as the prompt writes it: "%d:%04.1f" of whole minutes and the seconds left (65.34 s
// reads 1:05.3; 119.96 s reads 1:60.0, as the seconds are rounded and the minutes not carried).
std::string promptTime(double seconds);

void from_json(const json::Node& n, ChapterRead& v);
void from_json(const json::Node& n, SemanticRead& v);

}  // namespace mirvo::SemanticAnalyzer
