#pragma once
// Small hand-built recordings for planner tests.
#include <algorithm>
#include <string>
#include <vector>

#include "core/InputEvent.h"
#include "core/SessionMeta.h"

namespace mirvo::testing {

inline SessionMeta meta1080(double duration) {
    SessionMeta m;
    m.pixelWidth = 1920;
    m.pixelHeight = 1080;
    m.scaleFactor = 1;
    m.nominalFPS = 60;
    m.duration = duration;
    return m;
}

inline AXInfo ax(std::string role, Rect frame, std::optional<std::string> title = std::nullopt) {
    return AXInfo{std::move(role), frame, std::move(title)};
}

class Session {
public:
    Session& click(double t, Vec2 pos, std::optional<AXInfo> info = std::nullopt, int button = 0) {
        m_events.push_back({t, EventKind::click, pos, button, {}, {}, std::move(info)});
        m_events.push_back({t + 0.08, EventKind::mouseUp, pos, 0, {}, {}, {}});
        return *this;
    }
    Session& key(double t, std::string label, Vec2 pos = {0, 0}) {
        m_events.push_back({t, EventKind::keyDown, pos, {}, std::move(label), {}, {}});
        return *this;
    }
    // One key press per character of `text` (ASCII), `gap` seconds apart.
    Session& type(double t0, const std::string& text, double gap = 0.12, Vec2 pos = {0, 0}) {
        for (std::size_t i = 0; i < text.size(); ++i)
            key(t0 + gap * static_cast<double>(i), std::string(1, text[i]), pos);
        return *this;
    }
    Session& scroll(double t, Vec2 pos, double dy = -40) {
        m_events.push_back({t, EventKind::scroll, pos, {}, {}, Vec2{0, dy}, {}});
        return *this;
    }
    // Pointer samples at `hz` moving in a straight line.
    Session& moves(double t0, double t1, Vec2 from, Vec2 to, double hz = 120) {
        const int n = static_cast<int>((t1 - t0) * hz);
        for (int i = 0; i <= n; ++i) {
            const double u = n == 0 ? 0 : static_cast<double>(i) / n;
            m_events.push_back({t0 + (t1 - t0) * u, EventKind::move,
                                {from.x + (to.x - from.x) * u, from.y + (to.y - from.y) * u}});
        }
        return *this;
    }
    Session& move(double t, Vec2 pos) {
        m_events.push_back({t, EventKind::move, pos});
        return *this;
    }
    // Events in time order, as capture writes them.
    std::vector<InputEvent> events() const {
        std::vector<InputEvent> e = m_events;
        std::stable_sort(e.begin(), e.end(),
                         [](const InputEvent& a, const InputEvent& b) { return a.t < b.t; });
        return e;
    }

private:
    std::vector<InputEvent> m_events;
};

}  // namespace mirvo::testing
