#pragma once
// What the words lane decides without a window: which captions get a chip and where, the texts of
// a chip's tooltip and editor, and how an edited caption goes back into the transcript. Indices
// are those of the full transcript, blank captions included, so hiding blanks never shifts which
// caption an edit reaches.
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "core/SideMediaPlans.h"

namespace mirvo::app::captions {

inline constexpr double kMinChipWidth = 14;

// Only spaces and tabs: such a caption gets no chip (a line break alone still does).
bool isBlank(const std::string& text);

struct Chip {
    int index = 0;  // in the full transcript
    double x = 0;
    double width = 0;
    bool operator==(const Chip&) const = default;
};
// One chip per caption that is not blank, in transcript order. `toX` places a source time on the
// lane (through the timeline's time axis).
std::vector<Chip> chips(const std::vector<TranscriptSegment>& transcript,
                        const std::function<double(double sourceTime)>& toX);

QString tooltip(const std::string& text);
// "0:07 – 0:11": the caption's span in source time.
QString editorHeader(const TranscriptSegment& segment);

// The caption an editor was opened on, as it was then.
struct OpenCaption {
    int index = 0;
    double start = 0;
    double end = 0;
};
OpenCaption opened(const std::vector<TranscriptSegment>& transcript, int index);
// The transcript with `draft` (trimmed of white space and line breaks) as the text of the opened
// caption; none when the trimmed draft is the caption's text already, or when that caption is
// gone or no longer has the times it had at opening (the recording was transcribed again
// meanwhile), since the edit would land on another caption.
std::optional<std::vector<TranscriptSegment>> committed(std::vector<TranscriptSegment> transcript,
                                                        const OpenCaption& caption,
                                                        const QString& draft);

}  // namespace mirvo::app::captions
