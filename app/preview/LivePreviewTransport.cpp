// Playback, jumps, steps and seeks of the live preview, and the data the edit timeline draws.
#include "app/preview/LivePreviewEngine.h"

namespace mirvo::app {

void LivePreviewEngine::play() {}
void LivePreviewEngine::pause() {}
void LivePreviewEngine::tick() {}
void LivePreviewEngine::schedulePlayTick() {}
void LivePreviewEngine::skip(double) {}
void LivePreviewEngine::step(int) {}
void LivePreviewEngine::seekTimeline(double) {}
void LivePreviewEngine::setTOut(double) {}
double LivePreviewEngine::playheadTimeline() const { return m_tOut; }
void LivePreviewEngine::rebuildTimeline() {}
void LivePreviewEngine::refreshThumbnails() {}

}  // namespace mirvo::app
