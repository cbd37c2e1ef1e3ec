#include "app/screenshot/ShotComposer.h"

#include <algorithm>

#include "render/FrameCompositor.h"

namespace mirvo::app {

namespace ShotComposer {

double border(const ShotStyle& style, double sourceHeight) {
    if (style.bare) return 0;
    return std::max(sourceHeight * style.padding * 1.6, 40.0);
}

QImage beautify(const QImage& image, const ShotStyle& style, std::optional<double> border) {
    return ShotFramer().beautify(image, style, border);
}

}  // namespace ShotComposer

struct ShotFramer::Kept {};

ShotFramer::ShotFramer() = default;
ShotFramer::~ShotFramer() = default;
ShotFramer::ShotFramer(ShotFramer&&) noexcept = default;
ShotFramer& ShotFramer::operator=(ShotFramer&&) noexcept = default;

QImage ShotFramer::beautify(const QImage& image, const ShotStyle& style,
                            std::optional<double> border) {
    // The frame itself is drawn by the compositor; until then the picture goes out as it is.
    (void)style;
    (void)border;
    return image;
}

}  // namespace mirvo::app
