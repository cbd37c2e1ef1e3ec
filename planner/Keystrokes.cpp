// Keystroke chips: each key press shows the text typed so far in its run, like a typewriter line.
#include "EditPlanner.h"
#include "core/Text.h"

namespace mirvo::EditPlanner {

namespace {

constexpr double kRunGap = 0.6;
constexpr double kLastChipLength = 0.9;
constexpr std::size_t kMaxChipCharacters = 26;
constexpr std::size_t kKeptCharacters = 25;
constexpr const char* kEllipsis = "\u2026";

// The chip text: the whole line while it fits, else an ellipsis and its end. Both measures stop
// early, so a paragraph typed without a pause stays linear.
std::string chipLabel(const std::string& text) {
    if (graphemeCountUpTo(text, kMaxChipCharacters) <= kMaxChipCharacters) return text;
    return kEllipsis + lastGraphemes(text, kKeptCharacters);
}

void emitRun(std::vector<const InputEvent*>& run, const RemapCurve& remap,
             std::vector<KeystrokeChip>& chips) {
    std::string text;
    for (std::size_t i = 0; i < run.size(); ++i) {
        const InputEvent& e = *run[i];
        if (!e.key || !remap.contains(e.t)) continue;
        // Named keys ("Ctrl+S", "Return") stand apart from typed text.
        if (!text.empty() && graphemeCountUpTo(*e.key, 1) > 1) text += "  ";
        text += *e.key;
        const double tOut = remap.outputTime(e.t);
        // The next press ends this chip even when it shows nothing itself (say, it was cut).
        const double tOutEnd =
            i + 1 < run.size() ? remap.outputTime(run[i + 1]->t) : tOut + kLastChipLength;
        chips.push_back({tOut, tOutEnd, chipLabel(text)});
    }
    run.clear();
}

}  // namespace

std::vector<KeystrokeChip> keystrokeChips(const std::vector<InputEvent>& events,
                                          const RemapCurve& remap) {
    std::vector<KeystrokeChip> chips;
    std::vector<const InputEvent*> run;
    for (const InputEvent& e : events) {
        if (e.kind != EventKind::keyDown) continue;
        if (!run.empty() && e.t - run.back()->t > kRunGap) emitRun(run, remap, chips);
        run.push_back(&e);
    }
    emitRun(run, remap, chips);
    return chips;
}

}  // namespace mirvo::EditPlanner
