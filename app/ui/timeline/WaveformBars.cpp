#include "app/ui/timeline/WaveformBars.h"

#include <algorithm>

namespace mirvo::app::waveform {

std::vector<QRectF> bars(const std::vector<float>& levels, QSizeF lane) {
    std::vector<QRectF> rects;
    if (levels.empty()) return rects;
    const double peak = std::max(*std::max_element(levels.begin(), levels.end()), kPeakFloor);
    const double step = lane.width() / double(levels.size());
    const double width = std::max(step - 1, 1.0);
    const double middle = lane.height() / 2;
    rects.reserve(levels.size());
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const double half = std::max((lane.height() - 8) * (levels[i] / peak) * 0.5, 1.0);
        rects.emplace_back(step * double(i) + 0.5, middle - half, width, 2 * half);
    }
    return rects;
}

QString emptyNote(bool hasMusic) {
    return hasMusic ? QStringLiteral("Mixing…")
                    : QStringLiteral("No music, narration or system audio");
}

}  // namespace mirvo::app::waveform
