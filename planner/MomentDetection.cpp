// Finding the moments an edit reacts to: clicks, typing runs and scroll runs, each with the
// position it concerns and, where one is known, the element that deserves the camera.
#include <algorithm>
#include <cmath>

#include "EditPlanner.h"

namespace mirvo::EditPlanner {

namespace {

constexpr double kClickLength = 0.12;
constexpr double kTypingGap = 0.55;
constexpr double kTypingTail = 0.2;
constexpr double kScrollGap = 0.4;
constexpr double kScrollTail = 0.1;
constexpr double kHintReach = 0.08;
constexpr double kFieldClickSlack = 0.05;

// Splits time-ordered events into runs whose neighbours are at most `gap` apart.
std::vector<std::vector<const InputEvent*>> runs(const std::vector<const InputEvent*>& events,
                                                 double gap) {
    std::vector<std::vector<const InputEvent*>> out;
    for (const InputEvent* e : events) {
        if (out.empty() || e->t - out.back().back()->t > gap) out.emplace_back();
        out.back().push_back(e);
    }
    return out;
}

bool isTextInput(const InputEvent& click) {
    if (!click.ax) return false;
    const std::string& role = click.ax->role;
    return role.find("TextField") != std::string::npos ||
           role.find("TextArea") != std::string::npos;
}

}  // namespace

std::optional<Rect> sanitizedHint(const std::optional<Rect>& rect, const SessionMeta& meta) {
    if (!rect) return std::nullopt;
    const double W = static_cast<double>(meta.pixelWidth);
    const double H = static_cast<double>(meta.pixelHeight);
    const Rect& r = *rect;
    const bool plausible = r.w >= 24 && r.h >= 24 && r.w <= 0.8 * W && r.h <= 0.8 * H &&
                           r.x >= -r.w && r.y >= -r.h && r.x + r.w <= 1.05 * W &&
                           r.y + r.h <= 1.05 * H;
    if (!plausible) return std::nullopt;
    return rect;
}

std::vector<Moment> detectMoments(const std::vector<InputEvent>& events, const SessionMeta& meta,
                                  const PlanConfig& /*config*/,
                                  const std::vector<FramingHint>& framingHints) {
    std::vector<const InputEvent*> clicks, keys, scrolls;
    for (const InputEvent& e : events) {
        if (e.kind == EventKind::click) clicks.push_back(&e);
        if (e.kind == EventKind::keyDown) keys.push_back(&e);
        if (e.kind == EventKind::scroll) scrolls.push_back(&e);
    }

    auto hintRect = [&](double t) -> std::optional<Rect> {
        const FramingHint* best = nullptr;
        double bestDistance = 0;
        for (const FramingHint& h : framingHints) {
            const double d = std::abs(h.sourceTime - t);
            if (d < kHintReach && (!best || d < bestDistance)) {
                best = &h;
                bestDistance = d;
            }
        }
        if (!best) return std::nullopt;
        return sanitizedHint(best->rect, meta);
    };
    auto focusOf = [&](const InputEvent& click) -> std::optional<Rect> {
        if (click.ax)
            if (auto frame = click.ax->usableFrame(meta)) return frame;
        return hintRect(click.t);
    };
    auto titleOf = [](const InputEvent& click) -> std::optional<std::string> {
        return click.ax ? click.ax->title : std::nullopt;
    };

    std::vector<Moment> moments;
    for (const InputEvent* c : clicks)
        moments.push_back({Moment::Kind::click, c->t, c->t + kClickLength, c->pos, focusOf(*c),
                           titleOf(*c)});

    for (const auto& run : runs(keys, kTypingGap)) {
        if (run.size() < 2) continue;
        const double first = run.front()->t;
        Moment m{Moment::Kind::typing, first, run.back()->t + kTypingTail, run.front()->pos};
        // The field being typed into: the latest click on a text input at or before the typing,
        // however long ago.
        for (auto it = clicks.rbegin(); it != clicks.rend(); ++it) {
            const InputEvent& c = **it;
            if (c.t <= first + kFieldClickSlack && isTextInput(c)) {
                m.pos = c.pos;
                m.focus = focusOf(c);
                m.title = titleOf(c);
                break;
            }
        }
        moments.push_back(std::move(m));
    }

    for (const auto& run : runs(scrolls, kScrollGap))
        moments.push_back({Moment::Kind::scroll, run.front()->t, run.back()->t + kScrollTail,
                           run.front()->pos});

    std::stable_sort(moments.begin(), moments.end(),
                     [](const Moment& a, const Moment& b) { return a.start < b.start; });
    return moments;
}

}  // namespace mirvo::EditPlanner
