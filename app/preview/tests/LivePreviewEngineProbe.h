#pragma once
// Reaches into a LivePreviewEngine as its own planning and loading would: tests of the transport,
// the timeline data and the views set up a plan of the shape they need without the planner.
#include <utility>

#include "app/preview/LivePreviewEngine.h"

namespace mirvo::app {

struct LivePreviewEngineProbe {
    using Engine = LivePreviewEngine;

    static void setState(Engine& e, Engine::State state) { e.setState(std::move(state)); }
    static void setMeta(Engine& e, SessionMeta meta) { e.m_meta = std::move(meta); }
    static void setBundle(Engine& e, std::filesystem::path bundle) { e.m_bundle = std::move(bundle); }
    // Applies `preview` (and `timeline`, the same plan when none) as a finished planning would.
    static void applyPlans(Engine& e, EditPlan preview, std::optional<EditPlan> timeline = {},
                           const Overrides& overrides = {}) {
        EditPlan t = timeline ? std::move(*timeline) : preview;
        e.applyPlans({std::move(preview), std::move(t)}, overrides);
    }
    static void setTOut(Engine& e, double t) { e.setTOutValue(t); }
    // A progress value of the current load's proxy build, as it would arrive from the build.
    static void progress(Engine& e, double p) { e.proxyProgress(e.m_generation, p); }
    static bool composeBusy(const Engine& e) { return e.m_composeBusy; }
    static bool pendingCompose(const Engine& e) { return e.m_pendingCompose; }
};

}  // namespace mirvo::app
