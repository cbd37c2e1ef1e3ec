#include "app/ui/timeline/TimelineAudioLane.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>

#include "app/ui/kit/Theme.h"
#include "app/ui/timeline/WaveformBars.h"

namespace mirvo::app {

AudioLane::AudioLane(TimelineHost& host) : ScrubLane(host) {}

TimelineChanges AudioLane::dependsOn() const {
    return TimelineChange::waveform | TimelineChange::music;
}

void AudioLane::paintStatic(QPainter& painter, const QRectF& lane) {
    const std::vector<float>& levels = engine().waveform();
    if (levels.empty()) {
        painter.setFont(theme::pixelFont(QApplication::font(), 10, QFont::Normal));
        painter.setPen(theme::tertiaryText());
        painter.drawText(lane, Qt::AlignCenter,
                         waveform::emptyNote(model().musicName().has_value()));
        return;
    }
    // One brush for every bar, and plain rectangles: one path of 480 rounded bars
    // took a tenth of a second to fill at a pixel ratio of 2.
    QColor top = theme::glowTeal();
    top.setAlphaF(0.95f);
    QColor bottom = theme::accentB();
    bottom.setAlphaF(0.7f);
    QLinearGradient gradient(0, lane.top(), 0, lane.bottom());
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    const QBrush brush(gradient);
    const bool antialiased = painter.testRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (const QRectF& bar : waveform::bars(levels, lane.size()))
        painter.fillRect(bar.translated(lane.topLeft()), brush);
    painter.setRenderHint(QPainter::Antialiasing, antialiased);
}

}  // namespace mirvo::app
