#pragma once
// Everything the compositor draws over one content frame of an export, derived from the plan:
// the pointer with its click pulse and auto-hide, ripples, the keystroke chip, caption and chapter
// title with their fades, and the camera's motion. Some of it carries from one content frame to
// the next, so every content frame passes through here once, in order. One export, one thread.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/EditPlan.h"
#include "core/InputEvent.h"
#include "core/RemapCurve.h"
#include "render/FrameCompositor.h"

namespace mirvo {

class ExportFrameInputs {
public:
    // Pointer samples: the plan's, or the recorded moves drawn as arrows when it has none.
    // Clicks: the plan's, or the recorded clicks; only those in kept material, in output time.
    ExportFrameInputs(const EditPlan& plan, const std::vector<InputEvent>& events,
                      const RemapCurve& remap);

    // The pointer between samples: linear in position, the earlier sample's kind.
    static std::optional<std::pair<Vec2, std::string>> interpolate(
        const std::vector<CursorSample>& samples, double t);

    double clickPulse(double t) const;
    // The pointer of the frame at output time t (source time src); updates the auto-hide clock.
    std::optional<FrameCompositor::CursorState> cursor(double t, double src);
    std::optional<FrameCompositor::Label> keystroke(double t) const;
    std::optional<FrameCompositor::Label> caption(double t) const;
    std::optional<FrameCompositor::Label> chapter(double t) const;
    std::vector<FrameCompositor::Ripple> ripples(double t) const;
    // All of the above for the frame at output time t (source time src): the overlays but the
    // webcam, which is the caller's picture.
    FrameCompositor::Overlays overlays(double t, double src);
    // The canvas movement since the previous content frame of the point under the camera centre;
    // absent for the first frame and after a jump of half a second or more in source time.
    std::optional<FrameCompositor::Motion> motion(double src, const FrameCompositor::Card& card,
                                                  Vec2 centre) const;
    // Once the frame's inputs are taken: what the next frame's motion compares with.
    void frameWritten(double src, const FrameCompositor::Card& card);

    const std::vector<CursorSample>& pointerSamples() const { return m_samples; }

private:
    struct OutputClick {
        double tOut;
        Vec2 pos;
    };
    // Chips that follow one another without a gap (the keys of one typing run) show as one chip
    // growing: it fades in before the run's first key and out after its last chip ends.
    struct ChipRun {
        double start;  // tOut of the run's first chip
        double end;    // tOutEnd of its last chip
        double alpha(double t) const;
    };
    std::vector<KeystrokeChip> m_keystrokes;
    std::vector<std::size_t> m_chipRun;  // the run of each chip, by index
    std::vector<ChipRun> m_chipRuns;
    std::vector<CaptionChip> m_captions;
    std::vector<ChapterMarker> m_chapters;
    bool m_autoHide;
    double m_outputHeight;
    std::vector<CursorSample> m_samples;
    std::vector<OutputClick> m_clicks;
    Vec2 m_previousPointer{-1, -1};
    double m_lastActivity = 0;
    double m_previousSource = -1;
    Vec2 m_previousOrigin{0, 0};
    double m_previousScale = 0;
    bool m_hasPrevious = false;
};

}  // namespace mirvo
