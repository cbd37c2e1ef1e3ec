#pragma once
// The two slow jobs of an export: the finished MP4 of a recording and its plan, and a GIF made
// from a movie. Blocking; called on pool threads, also after the model that started them is gone.
// An implementation keeps no state between calls.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stop_token>

#include "core/EditPlan.h"
#include "core/SessionBundle.h"

namespace mirvo::app {

class RenderEngine {
  public:
    // Frames written so far and the frames of the whole movie; called on the exporting thread.
    using Progress = std::function<void(std::int64_t written, std::int64_t total)>;

    virtual ~RenderEngine() = default;
    // Writes the movie of `plan` to `destination`, reporting after every frame. A stop asked
    // through `stop` ends it before the next frame by throwing Cancelled (core/Cancelled.h);
    // failures throw std::exception whose what() is the text shown to the user. A failed or
    // stopped export leaves whatever was at `destination`.
    virtual void exportMovie(const SessionBundle& bundle, const EditPlan& plan,
                             const std::filesystem::path& destination, const Progress& progress,
                             std::stop_token stop) = 0;
    // Writes the GIF at `gif` from `video` at `fps` frames per second, at most `maxWidth` pixels
    // wide. Cannot be stopped. Throws std::exception on failure.
    virtual void makeGif(const std::filesystem::path& video, const std::filesystem::path& gif,
                         double fps, double maxWidth) = 0;
};

// The exporters of this computer: the offline exporter and the GIF exporter. Each job lists its
// scratch files in a journal in `journals` (core/ScratchJournal.h) and first removes what the
// journals there list of jobs that were killed.
std::unique_ptr<RenderEngine> makeRenderEngine(std::filesystem::path journals);

}  // namespace mirvo::app
