#include "app/screenshot/ShotComposer.h"

#include <algorithm>
#include <cmath>

#include "app/screenshot/AnnotationRenderer.h"
#include "render/FrameCompositor.h"

namespace mirvo::app {

namespace {

constexpr double kMinBorder = 40;
constexpr double kBorderPerPadding = 1.6;

// The compositor's style for a framed still: its margin is the border, its shadow a soft one
// 24 pixels down; the pointer settings play no part in a still.
StyleSpec frameSpec(const ShotStyle& style, double border, double canvasHeight) {
    StyleSpec spec;
    spec.background = style.background;
    spec.padding = border / canvasHeight;
    spec.cornerRadius = style.cornerRadius;
    spec.shadowOpacity = style.shadowOpacity;
    spec.shadowRadius = 60;
    spec.shadowOffsetY = 24;
    spec.cursorScale = 2;
    spec.cursorAutoHide = true;
    spec.motionBlur = false;
    spec.fillsCanvas = false;
    spec.cursorStyle = "system";
    return spec;
}

}  // namespace

namespace ShotComposer {

double border(const ShotStyle& style, double sourceHeight) {
    if (style.bare) return 0;
    return std::max(sourceHeight * style.padding * kBorderPerPadding, kMinBorder);
}

QImage beautify(const QImage& image, const ShotStyle& style, std::optional<double> border) {
    return ShotFramer().beautify(image, style, border);
}

}  // namespace ShotComposer

struct ShotFramer::Kept {
    ShotStyle style;
    QSize canvas;
    QSize source;
    std::unique_ptr<FrameCompositor> compositor;
};

ShotFramer::ShotFramer() = default;
ShotFramer::~ShotFramer() = default;
ShotFramer::ShotFramer(ShotFramer&&) noexcept = default;
ShotFramer& ShotFramer::operator=(ShotFramer&&) noexcept = default;

QImage ShotFramer::beautify(const QImage& image, const ShotStyle& style,
                            std::optional<double> border) {
    if (style.bare || image.isNull()) return image;
    const double w = image.width(), h = image.height();
    const double b =
        border.value_or(ShotComposer::border(style, AnnotationRenderer::lineHeight(w, h)));
    // Truncated, as a canvas is whole pixels: the picture may lose up to a pixel to it.
    const QSize canvas(int(w + 2 * b), int(h + 2 * b));
    if (canvas.width() < 1 || canvas.height() < 1) return image;

    if (!m_kept || !(m_kept->style == style) || m_kept->canvas != canvas ||
        m_kept->source != image.size()) {
        m_kept.reset();  // the old compositor's pictures go before the new one's are made
        auto compositor = std::make_unique<FrameCompositor>(
            OutputSpec{canvas.width(), canvas.height(), 1},
            frameSpec(style, b, double(canvas.height())), image.size());
        if (compositor->background().isNull()) return image;
        m_kept = std::make_unique<Kept>(Kept{style, canvas, image.size(), std::move(compositor)});
    }
    const QImage source = image.format() == QImage::Format_ARGB32_Premultiplied
                              ? image
                              : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (source.isNull()) return image;
    const QImage framed = m_kept->compositor->compose(source, CameraRig::State{{w / 2, h / 2}, 1});
    return framed.isNull() ? image : framed;
}

}  // namespace mirvo::app
