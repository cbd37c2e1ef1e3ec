#include "app/ui/timeline/CaptionEdits.h"

#include <algorithm>

#include "app/ui/inspector/MusicTrimBar.h"

namespace mirvo::app::captions {

bool isBlank(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t'; });
}

std::vector<Chip> chips(const std::vector<TranscriptSegment>& transcript,
                        const std::function<double(double)>& toX) {
    std::vector<Chip> placed;
    for (std::size_t i = 0; i < transcript.size(); ++i) {
        const TranscriptSegment& segment = transcript[i];
        if (isBlank(segment.text)) continue;
        const double x = toX(segment.start);
        placed.push_back({int(i), std::max(x, 0.0), std::max(toX(segment.end) - x, kMinChipWidth)});
    }
    return placed;
}

QString tooltip(const std::string& text) {
    return QString::fromStdString(text) + QStringLiteral("\n\nClick to edit this caption");
}

QString editorHeader(const TranscriptSegment& segment) {
    return MusicTrimBar::stamp(segment.start) + QStringLiteral(" – ") +
           MusicTrimBar::stamp(segment.end);
}

OpenCaption opened(const std::vector<TranscriptSegment>& transcript, int index) {
    const TranscriptSegment& segment = transcript.at(std::size_t(index));
    return {index, segment.start, segment.end};
}

std::optional<std::vector<TranscriptSegment>> committed(std::vector<TranscriptSegment> transcript,
                                                        const OpenCaption& caption,
                                                        const QString& draft) {
    if (caption.index < 0 || std::size_t(caption.index) >= transcript.size()) return std::nullopt;
    TranscriptSegment& segment = transcript[std::size_t(caption.index)];
    // Exact: the times come from the same stored transcript unless it was replaced.
    if (segment.start != caption.start || segment.end != caption.end) return std::nullopt;
    std::string text = draft.trimmed().toStdString();
    // Storing the same text would still count as an edit: a new version, a rewritten file, a
    // render made again.
    if (text == segment.text) return std::nullopt;
    segment.text = std::move(text);
    return transcript;
}

}  // namespace mirvo::app::captions
