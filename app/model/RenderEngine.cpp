#include "app/model/RenderEngine.h"

#include <atomic>

#include "core/Cancelled.h"
#include "render/GIFExporter.h"
#include "render/OfflineExporter.h"

namespace mirvo::app {
namespace {

class Exporters final : public RenderEngine {
  public:
    void exportMovie(const SessionBundle& bundle, const EditPlan& plan,
                     const std::filesystem::path& destination, const Progress& progress,
                     std::stop_token stop) override {
        // The exporter looks at a flag between frames; a stop asked before it starts sets the
        // flag at once.
        std::atomic<bool> cancel = false;
        const std::stop_callback raise(stop, [&cancel] { cancel = true; });
        try {
            OfflineExporter(bundle, plan)
                .exportTo(
                    destination,
                    [&progress](const OfflineExporter::Progress& p) {
                        if (progress) progress(p.frame, p.totalFrames);
                    },
                    &cancel);
        } catch (const ExportCancelled&) {
            throw Cancelled{};
        }
    }

    void makeGif(const std::filesystem::path& video, const std::filesystem::path& gif, double fps,
                 double maxWidth) override {
        GIFExporter::exportGif(video, gif, fps, maxWidth);
    }
};

}  // namespace

std::unique_ptr<RenderEngine> makeRenderEngine() {
    return std::make_unique<Exporters>();
}

}  // namespace mirvo::app
