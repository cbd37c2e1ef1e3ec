#pragma once
// Reaches into a LivePreviewEngine as its own planning and loading would: tests of the transport,
// the timeline data and the views set up a plan of the shape they need without the planner.
#include <QSize>
#include <memory>
#include <utility>

#include "app/preview/LivePreviewEngine.h"
#include "app/preview/PreviewBackgrounds.h"
#include "render/FrameCompositor.h"

namespace mirvo::app {

struct LivePreviewEngineProbe {
    using Engine = LivePreviewEngine;

    static void setState(Engine& e, Engine::State state) { e.setState(std::move(state)); }
    static void setMeta(Engine& e, SessionMeta meta) { e.m_meta = std::move(meta); }
    static void setBundle(Engine& e, std::filesystem::path bundle) {
        e.m_bundle = std::move(bundle);
    }
    // Applies `preview` (and `timeline`, the same plan when none) as a finished planning would,
    // with a compositor once the recording's size is known.
    static void applyPlans(Engine& e, EditPlan preview, std::optional<EditPlan> timeline = {},
                           const Overrides& overrides = {}) {
        Engine::PlanPair plans = Engine::pairOf(std::move(preview), std::move(timeline));
        if (e.m_meta)
            plans.compositor =
                std::make_shared<FrameCompositor>(plans.preview->output, plans.preview->style,
                                                  QSize(static_cast<int>(e.m_meta->pixelWidth),
                                                        static_cast<int>(e.m_meta->pixelHeight)));
        e.applyPlans(std::move(plans), overrides);
    }
    // Where the plans' backgrounds are drawn from now on.
    static void setBackgrounds(Engine& e, std::shared_ptr<PreviewBackgrounds> backgrounds) {
        e.m_backgrounds = std::move(backgrounds);
    }
    static void setTOut(Engine& e, double t) { e.setTOutValue(t); }
    // A progress value of the current load's proxy build, as it would arrive from the build.
    static void progress(Engine& e, double p) { e.proxyProgress(e.m_generation, p); }
    static bool composeBusy(const Engine& e) { return e.m_composeBusy; }
    static bool pendingCompose(const Engine& e) { return e.m_pendingCompose; }
};

}  // namespace mirvo::app
