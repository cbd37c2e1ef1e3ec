#include "WebcamEffects.h"

#include <algorithm>
#include <cmath>

#include "platform/ImageFilters.h"

namespace mirvo {

namespace {

// No segmentation model is available on this platform: nobody is ever found.
class NoSegmenter final : public PersonSegmenter {
public:
    std::optional<QImage> segment(const QImage&) override { return std::nullopt; }
};

}  // namespace

PersonMatte::PersonMatte() : PersonMatte(std::make_unique<NoSegmenter>()) {}
PersonMatte::PersonMatte(std::unique_ptr<PersonSegmenter> segmenter)
    : m_segmenter(std::move(segmenter)) {}
PersonMatte::~PersonMatte() = default;
PersonMatte::PersonMatte(PersonMatte&&) noexcept = default;
PersonMatte& PersonMatte::operator=(PersonMatte&&) noexcept = default;

std::optional<QImage> PersonMatte::matte(const QImage& frame) {
    if (frame.width() <= 8 || frame.height() <= 8 || !m_segmenter) return std::nullopt;
    const double s = kWorkingSize / std::max(frame.width(), frame.height());
    const QImage small =
        frame.scaled(static_cast<int>(std::floor(s * frame.width())),
                     static_cast<int>(std::floor(s * frame.height())), Qt::IgnoreAspectRatio,
                     Qt::SmoothTransformation);
    const std::optional<QImage> found = m_segmenter->segment(small);
    if (!found || found->isNull()) return std::nullopt;
    // Stretched over the whole frame whatever size the segmenter answered in, then softened.
    const QImage mask = found->convertToFormat(QImage::Format_ARGB32_Premultiplied)
                            .scaled(frame.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return platform::gaussianBlur(mask, std::max(0.01 * frame.width(), 1.0))
        .convertToFormat(QImage::Format_Grayscale8);
}

namespace WebcamEffects {

QImage blurBackground(const QImage& frame, PersonMatte& matte) {
    const std::optional<QImage> mask = matte.matte(frame);
    if (!mask) return frame;
    const QImage room = platform::gaussianBlur(frame, 0.035 * frame.width());
    return platform::blendWithMask(frame, room, *mask);
}

QImage enhance(const QImage& frame) {
    return platform::vibrance(platform::colorControls(frame, 1.1, 1.06, 0.02), 0.18);
}

}  // namespace WebcamEffects

}  // namespace mirvo
