#include "ExportFrameInputs.h"

#include <algorithm>
#include <cmath>

namespace mirvo {

namespace {

constexpr double kPulseReach = 0.15;
constexpr double kMovedAbove = 3.0;
constexpr double kIdleBeforeHide = 1.5;
constexpr double kHideFade = 0.4;
constexpr double kRippleLife = 0.45;
constexpr double kMotionJump = 0.5;
constexpr double kChipFadeIn = 0.15;
constexpr double kChipFadeOut = 0.2;
// A chip starting within this of the previous chip's end continues it: both are output times of
// the same key press.
constexpr double kChipJoin = 1e-6;

// The last item in list order whose window holds t, with its fade.
template <class List, class Window>
std::optional<FrameCompositor::Label> lastShown(const List& items, double t, Window window) {
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        if (auto label = window(*it, t)) return label;
    return std::nullopt;
}

double fade(double in, double out) {
    return std::max(std::min(std::min(in, 1.0), std::min(out, 1.0)), 0.0);
}

}  // namespace

ExportFrameInputs::ExportFrameInputs(const EditPlan& plan, const std::vector<InputEvent>& events,
                                     const RemapCurve& remap)
    : m_autoHide(plan.style.cursorAutoHide),
      m_outputHeight(static_cast<double>(plan.output.height)) {
    m_keystrokes = plan.keystrokes.value_or(std::vector<KeystrokeChip>{});
    for (std::size_t i = 0; i < m_keystrokes.size(); ++i) {
        const KeystrokeChip& k = m_keystrokes[i];
        const bool continues = i > 0 && m_keystrokes[i - 1].tOut <= k.tOut &&
                               k.tOut <= m_keystrokes[i - 1].tOutEnd + kChipJoin;
        if (continues)
            m_chipRuns.back().end = k.tOutEnd;
        else
            m_chipRuns.push_back({k.tOut, k.tOutEnd});
        m_chipRun.push_back(m_chipRuns.size() - 1);
    }
    m_captions = plan.captions.value_or(std::vector<CaptionChip>{});
    m_chapters = plan.chapters.value_or(std::vector<ChapterMarker>{});

    if (plan.cursor.empty()) {
        for (const InputEvent& e : events)
            if (e.kind == EventKind::move) m_samples.push_back({e.t, e.pos, "arrow"});
    } else {
        m_samples = plan.cursor;
        std::stable_sort(m_samples.begin(), m_samples.end(),
                         [](const CursorSample& a, const CursorSample& b) { return a.t < b.t; });
    }

    std::vector<ClickMarker> clicks = plan.clicks;
    if (clicks.empty())
        for (const InputEvent& e : events)
            if (e.kind == EventKind::click) clicks.push_back({e.t, e.pos});
    for (const ClickMarker& c : clicks)
        if (remap.contains(c.t)) m_clicks.push_back({remap.outputTime(c.t), c.pos});
}

std::optional<std::pair<Vec2, std::string>> ExportFrameInputs::interpolate(
    const std::vector<CursorSample>& s, double t) {
    if (s.empty()) return std::nullopt;
    if (t <= s.front().t) return std::pair{s.front().pos, s.front().style};
    if (s.back().t <= t) return std::pair{s.back().pos, s.back().style};
    std::size_t lo = 0, hi = s.size() - 1;
    while (hi - lo > 1) {
        const std::size_t mid = (lo + hi) / 2;
        if (s[mid].t <= t)
            lo = mid;
        else
            hi = mid;
    }
    const CursorSample& a = s[lo];
    const CursorSample& b = s[hi];
    const double d = b.t - a.t;
    const double f = d > 0 ? (t - a.t) / d : 0;
    return std::pair{Vec2{a.pos.x + (b.pos.x - a.pos.x) * f, a.pos.y + (b.pos.y - a.pos.y) * f},
                     a.style};
}

double ExportFrameInputs::clickPulse(double t) const {
    double pulse = 0;
    for (const OutputClick& c : m_clicks)
        pulse = std::max(pulse, std::max(0.0, 1 - std::abs(t - c.tOut) / kPulseReach));
    return pulse;
}

std::optional<FrameCompositor::CursorState> ExportFrameInputs::cursor(double t, double src) {
    const auto at = interpolate(m_samples, src);
    if (!at) return std::nullopt;
    const double pulse = clickPulse(t);
    double alpha = 1;
    if (m_autoHide) {
        const double moved =
            std::hypot(at->first.x - m_previousPointer.x, at->first.y - m_previousPointer.y);
        if (pulse > 0 || moved > kMovedAbove) m_lastActivity = t;
        const double idle = t - m_lastActivity;
        alpha =
            idle < kIdleBeforeHide ? 1 : std::max(0.0, 1 - (idle - kIdleBeforeHide) / kHideFade);
    }
    m_previousPointer = at->first;
    return FrameCompositor::CursorState{at->first, at->second, pulse, alpha};
}

double ExportFrameInputs::ChipRun::alpha(double t) const {
    return fade((t - start + kChipFadeIn) / kChipFadeIn, (end + kChipFadeOut - t) / kChipFadeOut);
}

std::optional<FrameCompositor::Label> ExportFrameInputs::keystroke(double t) const {
    // The last chip in list order shown at t: each key's chip until the next key's, the run's first
    // from its fade-in on, its last until it has faded out.
    std::optional<std::size_t> shown;
    for (std::size_t i = m_keystrokes.size(); i-- > 0;) {
        const KeystrokeChip& k = m_keystrokes[i];
        const ChipRun& run = m_chipRuns[m_chipRun[i]];
        const bool first = i == 0 || m_chipRun[i - 1] != m_chipRun[i];
        const bool last = i + 1 == m_keystrokes.size() || m_chipRun[i + 1] != m_chipRun[i];
        const double from = first ? run.start - kChipFadeIn : k.tOut;
        const double to = last ? run.end + kChipFadeOut : k.tOutEnd;
        if (from <= t && t <= to) {
            shown = i;
            break;
        }
    }
    if (!shown) return std::nullopt;
    // A run that starts while the previous one is still fading out takes over at its opacity
    // rather than dropping to nothing first.
    double alpha = 0;
    for (const ChipRun& run : m_chipRuns)
        if (run.start - kChipFadeIn <= t && t <= run.end + kChipFadeOut)
            alpha = std::max(alpha, run.alpha(t));
    return FrameCompositor::Label{m_keystrokes[*shown].label, alpha};
}

std::optional<FrameCompositor::Label> ExportFrameInputs::caption(double t) const {
    return lastShown(m_captions, t,
                     [](const CaptionChip& c, double now) -> std::optional<FrameCompositor::Label> {
                         if (!(c.tOut - 0.12 <= now && now <= c.tOutEnd + 0.25))
                             return std::nullopt;
                         return FrameCompositor::Label{c.text, fade((now - c.tOut + 0.12) / 0.12,
                                                                    (c.tOutEnd + 0.25 - now) * 4)};
                     });
}

std::optional<FrameCompositor::Label> ExportFrameInputs::chapter(double t) const {
    return lastShown(
        m_chapters, t,
        [](const ChapterMarker& c, double now) -> std::optional<FrameCompositor::Label> {
            if (!(c.tOut <= now && now <= c.tOut + 2.8)) return std::nullopt;
            return FrameCompositor::Label{c.title,
                                          fade((now - c.tOut) * 4, (c.tOut + 2.8 - now) / 0.4)};
        });
}

FrameCompositor::Overlays ExportFrameInputs::overlays(double t, double src) {
    FrameCompositor::Overlays overlays;
    overlays.cursor = cursor(t, src);
    overlays.ripples = ripples(t);
    overlays.keystroke = keystroke(t);
    overlays.caption = caption(t);
    overlays.chapter = chapter(t);
    return overlays;
}

std::vector<FrameCompositor::Ripple> ExportFrameInputs::ripples(double t) const {
    std::vector<FrameCompositor::Ripple> out;
    for (const OutputClick& c : m_clicks) {
        const double age = t - c.tOut;
        if (age >= 0 && age < kRippleLife) out.push_back({c.pos, age / kRippleLife});
    }
    return out;
}

std::optional<FrameCompositor::Motion> ExportFrameInputs::motion(double src,
                                                                 const FrameCompositor::Card& card,
                                                                 Vec2 centre) const {
    if (!m_hasPrevious || !(src - m_previousSource < kMotionJump)) return std::nullopt;
    const double s = card.scale, sp = m_previousScale;
    return FrameCompositor::Motion{
        (card.origin.x + centre.x * s) - (m_previousOrigin.x + centre.x * sp),
        (card.origin.y + centre.y * s) - (m_previousOrigin.y + centre.y * sp),
        ((s - sp) / std::max(s, 0.000001)) * (m_outputHeight / 3)};
}

void ExportFrameInputs::frameWritten(double src, const FrameCompositor::Card& card) {
    m_previousSource = src;
    m_previousOrigin = card.origin;
    m_previousScale = card.scale;
    m_hasPrevious = true;
}

}  // namespace mirvo
