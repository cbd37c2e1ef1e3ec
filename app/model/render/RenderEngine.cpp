#include "app/model/render/RenderEngine.h"

#include <atomic>
#include <memory>

#include "core/Cancelled.h"
#include "core/ScratchJournal.h"
#include "render/GIFExporter.h"
#include "render/OfflineExporter.h"

namespace mirvo::app {
namespace {

class Exporters final : public RenderEngine {
  public:
    explicit Exporters(std::filesystem::path journals) : m_journals(std::move(journals)) {}

    void exportMovie(const SessionBundle& bundle, const EditPlan& plan,
                     const std::filesystem::path& destination, const Progress& progress,
                     std::stop_token stop) override {
        // The exporter looks at a flag between frames; a stop asked before it starts sets the
        // flag at once.
        std::atomic<bool> cancel = false;
        const std::stop_callback raise(stop, [&cancel] { cancel = true; });
        const std::unique_ptr<ScratchJournal> journal = startJournal();
        try {
            OfflineExporter(bundle, plan)
                .exportTo(
                    destination,
                    [&progress](const OfflineExporter::Progress& p) {
                        if (progress) progress(p.frame, p.totalFrames);
                    },
                    &cancel, journal.get());
        } catch (const ExportCancelled&) {
            throw Cancelled{};
        }
    }

    void makeGif(const std::filesystem::path& video, const std::filesystem::path& gif, double fps,
                 double maxWidth) override {
        const std::unique_ptr<ScratchJournal> journal = startJournal();
        GIFExporter::exportGif(video, gif, fps, maxWidth, journal.get());
    }

  private:
    // Clears what killed jobs left, then starts this job's journal. A journal that cannot be
    // started costs only the clean-up after a kill, never the export.
    std::unique_ptr<ScratchJournal> startJournal() const {
        ScratchJournal::removeLeftovers(m_journals);
        try {
            return std::make_unique<ScratchJournal>(m_journals);
        } catch (const std::exception&) {
            return nullptr;
        }
    }

    std::filesystem::path m_journals;
};

}  // namespace

std::unique_ptr<RenderEngine> makeRenderEngine(std::filesystem::path journals) {
    return std::make_unique<Exporters>(std::move(journals));
}

}  // namespace mirvo::app
