#pragma once
// What the planner is given, made from the settings and from plain values the model has gathered
// (the selected bundle's meta.json, which side files it holds, the cached analyses). Export and
// the live preview both plan from these, so the same settings give the same plan inputs. Pure
// functions of their arguments: they read no file and may run on any thread.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/model/settings/AppSettings.h"
#include "core/AnalysisRecords.h"
#include "core/EditPlan.h"
#include "core/SessionMeta.h"
#include "core/SideMediaPlans.h"
#include "planner/PlanConfig.h"

namespace mirvo::app::PlanInputs {

// The idle threshold that never cuts: used when idle cutting is off.
inline constexpr double kNeverIdle = 1'000'000'000;

// The four zoom levels of a camera intensity, wide first.
std::vector<double> zoomLevels(AppSettings::CameraIntensity intensity);

// The planner's defaults with the seven values the settings control replaced.
PlanConfig planConfig(const AppSettings& settings);

// The export canvas: 1080, 1440 or 2160 pixels high, the width for the aspect rounded down to
// even, at the settings' frame rate.
OutputSpec exportOutput(const AppSettings& settings);

// The live preview's canvas: the export canvas's shape at 720 pixels high.
OutputSpec previewCanvas(const AppSettings& settings);

// The semantic notes the planner sees: the cached ones while semantic editing is on.
std::optional<SemanticNotes> semantics(const AppSettings& settings,
                                       const std::optional<SemanticNotes>& cached);

// The transcript the planner sees: with captions off, the same segments without their text, so
// narration timing still shapes the edit.
std::vector<TranscriptSegment> transcript(const AppSettings& settings,
                                          std::vector<TranscriptSegment> cached);

// The side tracks of the bundle folder `bundle`. Each exists exactly when the bundle holds its
// file, whatever the recording switches now say; the offset comes from the bundle's meta.json
// (none when it could not be read or decoded) and is 0 without it.
std::optional<NarrationPlan> narration(const AppSettings& settings,
                                       const std::filesystem::path& bundle, bool hasNarrationFile,
                                       const std::optional<SessionMeta>& meta);
std::optional<NarrationPlan> systemAudio(const AppSettings& settings,
                                         const std::filesystem::path& bundle,
                                         bool hasSystemAudioFile,
                                         const std::optional<SessionMeta>& meta);
std::optional<WebcamPlan> webcam(const AppSettings& settings, const std::filesystem::path& bundle,
                                 bool hasWebcamFile, const std::optional<SessionMeta>& meta);

// Where a card's words come from when the settings give none; each is none when unknown.
struct CardSources {
    std::optional<std::string> appName;         // the selected recording's application
    std::optional<std::string> generatedTitle;  // the title of the recording's video copy
    std::optional<std::string> recordingTitle;  // the title stored in its meta.json
    bool operator==(const CardSources&) const = default;
};

struct Cards {
    std::optional<TextCard> title;
    std::optional<TextCard> end;
    bool operator==(const Cards&) const = default;
};

// Whether any card is switched on; when not, the card sources need not be gathered.
bool wantsCards(const AppSettings& settings);

Cards cards(const AppSettings& settings, const CardSources& sources);

// What export adds to a planned edit: the music at the settings' gain, and the cards.
void finishExportPlan(EditPlan& plan, const AppSettings& settings, const Cards& cards);

// Whether an export made with `after` could differ from one made with `before`. What only the
// next take reads (its sources, devices, countdown, hooks), the key combinations, the update
// check, and the export sheet's format and reveal switch leave the movie as it is.
bool changesExport(const AppSettings& before, const AppSettings& after);

// The recording length the overrides are made for: the selected recording's, or
// kUnknownDuration when nothing is selected, so that no trim end is clipped.
inline constexpr double kUnknownDuration = 1'000'000'000;
double overridesDuration(std::optional<double> selectedDuration);

}  // namespace mirvo::app::PlanInputs
