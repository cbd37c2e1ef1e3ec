#pragma once
// Composes an export's frames on a few threads at once, each thread with a compositor of its own,
// and hands the pictures back in the order the frames were queued. Zooming frames cost about as
// much to compose as to encode, so a single composing thread leaves the encoder waiting.
// One caller thread; the compositors belong to the pool.
#include <QImage>
#include <functional>
#include <memory>
#include <vector>

#include "render/FrameCompositor.h"

namespace mirvo {

class ComposePool {
  public:
    // Draws one frame with the compositor of the thread that runs it. Every compositor is built
    // alike, so which one draws a frame changes nothing in it.
    using Job = std::function<QImage(FrameCompositor&)>;

    // One thread for each compositor; at least one compositor.
    explicit ComposePool(std::vector<FrameCompositor> compositors);
    // Drops the frames not yet begun and waits for those under way.
    ~ComposePool();
    ComposePool(const ComposePool&) = delete;
    ComposePool& operator=(const ComposePool&) = delete;

    void submit(Job job);
    // The oldest frame not yet taken, waiting for it; its job's exception is rethrown here.
    QImage take();
    // Frames submitted and not yet taken.
    std::size_t queued() const;
    std::size_t threads() const;

    // For what depends only on how the compositors were built (FrameCompositor::card); the
    // answer must not touch a compositor's caches, which the threads change.
    const FrameCompositor& front() const;

  private:
    class Workers;
    std::unique_ptr<Workers> m_workers;
};

}  // namespace mirvo
