#include "app/ui/TimelineAudioLane.h"

#include <QPainter>

namespace mirvo::app {

AudioLane::AudioLane(TimelineHost& host) : TimelineLane(host) {}

TimelineChanges AudioLane::dependsOn() const {
    return TimelineChange::waveform | TimelineChange::music;
}

void AudioLane::paintStatic(QPainter&, const QRectF&) {}

}  // namespace mirvo::app
