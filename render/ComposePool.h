#pragma once
// Composes an export's frames on a few threads at once, each thread with a compositor of its own,
// and hands the pictures back in the order the frames were queued, as they come from the
// compositor or already converted for the encoder (Result). Zooming frames cost about as
// much to compose as to encode, so a single composing thread leaves the encoder waiting. Every
// compositor is built alike, so which one draws a frame changes nothing in it; front() answers
// FrameCompositor::card, which depends only on how they were built.
#include <QImage>

#include "render/FrameCompositor.h"
#include "render/OrderedWorkers.h"

namespace mirvo {

template <typename Result = QImage>
using ComposePool = OrderedWorkers<FrameCompositor, Result>;

}  // namespace mirvo
