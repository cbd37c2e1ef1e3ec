#pragma once
// A deterministic synthetic recording for planner tests and benchmarks: the pointer polled at
// 120 Hz gliding between targets, clicks on buttons, typing bursts into text fields, scroll runs
// and idle stretches, in the proportions of a real product demo.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/InputEvent.h"
#include "core/SessionMeta.h"

namespace mirvo::testing {

class SyntheticSession {
public:
    // Golden files use a lower pointer rate to stay small enough to review.
    explicit SyntheticSession(double duration, std::uint64_t seed = 1, double pointerHz = 120)
        : m_state(seed * 2654435761u + 1), m_pointerStep(1.0 / pointerHz) {
        m_meta.appName = "Synthetic";
        m_meta.pixelWidth = 1920;
        m_meta.pixelHeight = 1080;
        m_meta.scaleFactor = 1;
        m_meta.nominalFPS = 60;
        m_meta.duration = duration;
        generate(duration);
    }
    const SessionMeta& meta() const { return m_meta; }
    const std::vector<InputEvent>& events() const { return m_events; }

private:
    // xorshift64*: the same numbers on every machine and standard library.
    double uniform(double lo, double hi) {
        m_state ^= m_state >> 12;
        m_state ^= m_state << 25;
        m_state ^= m_state >> 27;
        const std::uint64_t r = m_state * 2685821657736338717ull;
        return lo + (hi - lo) * static_cast<double>(r >> 11) / 9007199254740992.0;
    }

    void glide(double t0, double t1, Vec2 to) {
        const Vec2 from = m_pointer;
        // Ease in and out like a hand moving a mouse.
        for (; m_nextSample < t1; m_nextSample += m_pointerStep) {
            if (m_nextSample < t0) {
                m_events.push_back({m_nextSample, EventKind::move, from});
                continue;
            }
            const double u = std::min(1.0, (m_nextSample - t0) / std::max(t1 - t0, 1e-3));
            const double e = u * u * (3 - 2 * u);
            m_events.push_back({m_nextSample, EventKind::move,
                                {from.x + (to.x - from.x) * e, from.y + (to.y - from.y) * e}});
        }
        m_pointer = to;
    }

    void generate(double duration) {
        double t = 0.5;
        m_pointer = {960, 540};
        const std::string words = "the quick brown fox jumps over the lazy dog ";
        std::size_t wordAt = 0;
        while (t < duration - 2) {
            const double pick = uniform(0, 1);
            const Vec2 target{uniform(120, 1800), uniform(80, 1000)};
            const double travel = uniform(0.3, 0.9);
            glide(t, t + travel, target);
            t += travel;
            if (pick < 0.45) {  // click a button
                m_events.push_back({t, EventKind::click, target, 0, {}, {},
                                    AXInfo{"AXButton", {target.x - 50, target.y - 14, 100, 28}, "Button"}});
                m_events.push_back({t + 0.09, EventKind::mouseUp, target, 0, {}, {}, {}});
                t += uniform(0.4, 2.0);
            } else if (pick < 0.7) {  // click a field and type into it
                m_events.push_back({t, EventKind::click, target, 0, {}, {},
                                    AXInfo{"AXTextField", {target.x - 150, target.y - 16, 300, 32}, "Field"}});
                m_events.push_back({t + 0.09, EventKind::mouseUp, target, 0, {}, {}, {}});
                t += uniform(0.3, 0.8);
                const int keys = static_cast<int>(uniform(4, 30));
                for (int k = 0; k < keys; ++k) {
                    std::string label(1, words[wordAt++ % words.size()]);
                    if (label == " ") label = "Space";
                    m_events.push_back({t, EventKind::keyDown, target, {}, label, {}, {}});
                    t += uniform(0.07, 0.25);
                }
                t += uniform(0.2, 1.0);
            } else if (pick < 0.85) {  // scroll a page
                const int ticks = static_cast<int>(uniform(3, 20));
                for (int k = 0; k < ticks; ++k) {
                    m_events.push_back({t, EventKind::scroll, target, {}, {}, Vec2{0, -uniform(10, 60)}, {}});
                    t += uniform(0.03, 0.12);
                }
                t += uniform(0.3, 1.5);
            } else {  // read, think, wait
                t += uniform(2.5, 9.0);
            }
        }
        glide(t, duration, m_pointer);
        std::stable_sort(m_events.begin(), m_events.end(),
                         [](const InputEvent& a, const InputEvent& b) { return a.t < b.t; });
        std::erase_if(m_events, [&](const InputEvent& e) { return e.t > duration; });
    }

    std::uint64_t m_state;
    double m_pointerStep;
    SessionMeta m_meta;
    std::vector<InputEvent> m_events;
    Vec2 m_pointer;
    double m_nextSample = 0;
};

}  // namespace mirvo::testing
