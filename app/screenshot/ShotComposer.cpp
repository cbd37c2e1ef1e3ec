#include "app/screenshot/ShotComposer.h"

#include <algorithm>
#include <cmath>

#include "app/screenshot/AnnotationRenderer.h"
#include "render/FrameCompositor.h"

namespace mirvo::app {

namespace {

constexpr double kMinBorder = 40;
constexpr double kBorderPerPadding = 1.6;
// Up to this share of the canvas on each axis the compositor keeps a picture centred (it begins
// to follow the camera past 0.96).
constexpr double kCentredBelow = 0.95;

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
    double border = 0;
    QSize canvas;
    QSize source;
    int beyond = 0;  // the compositor's canvas reaches this far past the framed picture's
    std::unique_ptr<FrameCompositor> compositor;
};

ShotFramer::ShotFramer() = default;
ShotFramer::~ShotFramer() = default;
ShotFramer::ShotFramer(ShotFramer&&) noexcept = default;
ShotFramer& ShotFramer::operator=(ShotFramer&&) noexcept = default;

QImage ShotFramer::beautify(const QImage& image, const ShotStyle& style,
                            std::optional<double> border) {
    if (style.bare || image.isNull() || !prepare(image.size(), style, border)) return image;
    const QImage source = image.format() == QImage::Format_ARGB32_Premultiplied
                              ? image
                              : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (source.isNull()) return image;
    const QImage framed = compose(source);
    return framed.isNull() ? image : framed;
}

ShotFramer::Backdrop ShotFramer::backdrop(QSize size, const ShotStyle& style,
                                          std::optional<double> border) {
    if (style.bare || size.isEmpty() || !prepare(size, style, border)) return {};
    // One clear pixel stands for the whole picture: the compositor scales a source of another
    // size than the one it was made for up to the picture's place.
    QImage clear(1, 1, QImage::Format_ARGB32_Premultiplied);
    clear.fill(Qt::transparent);
    QImage framed = compose(clear);
    if (framed.isNull()) return {};
    const FrameCompositor::Card card =
        m_kept->compositor->card(CameraRig::State{{size.width() / 2.0, size.height() / 2.0}, 1});
    const double beyond = m_kept->beyond;
    return {std::move(framed),
            QRectF(card.origin.x - beyond, card.origin.y - beyond, card.w, card.h)};
}

bool ShotFramer::prepare(QSize size, const ShotStyle& style, std::optional<double> border) {
    const double w = size.width(), h = size.height();
    const double b =
        border.value_or(ShotComposer::border(style, AnnotationRenderer::lineHeight(w, h)));
    // Truncated, as a canvas is whole pixels: the picture may lose up to a pixel to it.
    const QSize canvas(int(w + 2 * b), int(h + 2 * b));
    if (canvas.width() < 1 || canvas.height() < 1) return false;
    if (m_kept && m_kept->style == style && m_kept->border == b && m_kept->canvas == canvas &&
        m_kept->source == size)
        return true;
    m_kept.reset();  // the old compositor's pictures go before the new one's are made
    // The compositor centres a picture only while it fills less than 96 % of the canvas on each
    // axis; past that it eases towards following the camera and the picture slides off centre (a
    // tall stitch's border, taken from its width, is small beside its height). Such a picture is
    // framed on a canvas larger by `beyond` all round, whose middle is cut out.
    const double fill = std::max(w / canvas.width(), h / canvas.height());
    const int beyond = fill < kCentredBelow
                           ? 0
                           : int(std::ceil(std::max(w / kCentredBelow - canvas.width(),
                                                    h / kCentredBelow - canvas.height()) /
                                           2)) +
                                 1;
    const QSize drawn = canvas + QSize(2 * beyond, 2 * beyond);
    auto compositor = std::make_unique<FrameCompositor>(
        OutputSpec{drawn.width(), drawn.height(), 1},
        frameSpec(style, b + beyond, double(drawn.height())), size);
    if (compositor->background().isNull()) return false;
    m_kept = std::make_unique<Kept>(Kept{style, b, canvas, size, beyond, std::move(compositor)});
    return true;
}

QImage ShotFramer::compose(const QImage& source) {
    const QSize size = m_kept->source;
    QImage framed = m_kept->compositor->compose(
        source, CameraRig::State{{size.width() / 2.0, size.height() / 2.0}, 1});
    if (m_kept->beyond > 0 && !framed.isNull())
        framed = framed.copy(QRect(QPoint(m_kept->beyond, m_kept->beyond), m_kept->canvas));
    return framed;
}

}  // namespace mirvo::app
