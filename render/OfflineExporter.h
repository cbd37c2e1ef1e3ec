#pragma once
// Renders a recording and its edit plan into the finished MP4: title card, edited recording, end
// card, encoded as H.264, with the soundtrack joined when the plan has anything to hear. One
// exporter per render, run on a background task; the destination is replaced only by a complete
// file, never destroyed by a failed or cancelled export.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/EditPlan.h"
#include "core/RemapCurve.h"
#include "core/SessionBundle.h"

namespace mirvo {

class ScratchJournal;

// Raised when an export is cancelled through its flag.
class ExportCancelled : public std::runtime_error {
public:
    ExportCancelled() : std::runtime_error("Export cancelled") {}
};

class OfflineExporter {
public:
    struct Progress {
        std::int64_t frame = 0;  // frames written so far
        std::int64_t totalFrames = 0;
        bool operator==(const Progress&) const = default;
    };
    struct FrameCounts {
        std::int64_t title = 0;
        std::int64_t content = 0;
        std::int64_t end = 0;
        std::int64_t total() const { return title + content + end; }
        bool operator==(const FrameCounts&) const = default;
    };

    OfflineExporter(SessionBundle bundle, EditPlan plan);

    // Writes the movie to `destination`. `onProgress` is called on this thread after every frame;
    // `cancel`, when given and set, ends the export before the next frame with ExportCancelled.
    // Throws mirvo::Error, the platform's errors, or ExportCancelled. Refused before anything is
    // written: a plan with a number outside PlanBounds (3), a destination that is a folder or a
    // file of the recording (3), an edit without a single frame (8), a music or voice file that
    // does not decode as sound; a destination folder that takes no new file is (3) as well.
    // Files that are not the export's own are never replaced: its intermediates take free names
    // beside the destination ("Demo.video-2.mp4" when "Demo.video.mp4" is taken). Given a
    // journal, each intermediate is listed there while the export owns it.
    void exportTo(const std::filesystem::path& destination,
                  const std::function<void(const Progress&)>& onProgress = {},
                  const std::atomic<bool>* cancel = nullptr, ScratchJournal* journal = nullptr);

    // Title, content and end frames of a plan (products truncated toward zero).
    static FrameCounts frameCounts(const EditPlan& plan);
    // The average H.264 bit rate: fps × width × height × 0.12 bits per second.
    static std::int64_t bitRate(const OutputSpec& output);
    // Whether the plan has anything to hear: music, sound cues, narration or system audio.
    static bool needsSoundtrack(const EditPlan& plan);
    // The two intermediates beside a destination: "Demo.mp4" → "Demo.video.mp4",
    // "Demo.soundtrack.m4a".
    static std::pair<std::filesystem::path, std::filesystem::path> intermediates(
        const std::filesystem::path& destination);

    // The pointer between samples (shared with the live preview).
    static std::optional<std::pair<Vec2, std::string>> interpolate(
        const std::vector<CursorSample>& samples, double t);

private:
    static FrameCounts frameCounts(const EditPlan& plan, const RemapCurve& curve);
    // Fails with mirvo::Error(3) for a destination that is a folder, lies in the recording's
    // folder or is one of its files under another name.
    void checkDestination(const std::filesystem::path& destination) const;

    SessionBundle m_bundle;
    EditPlan m_plan;
};

}  // namespace mirvo
