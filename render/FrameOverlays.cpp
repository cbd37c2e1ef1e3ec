// The layers over the framed recording, in order: click ripples, pointer, webcam bubble,
// keystroke chip, caption, chapter title. Ripples and pointer move with the camera; the bubble and
// labels belong to the canvas. Sizes are fractions of the canvas height. Canvas pixels, y down.
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "FrameCompositor.h"
#include "platform/ImageFilters.h"
#include "render/CursorSprite.h"
#include "render/OverlayGeometry.h"

namespace mirvo {

namespace {

constexpr double kVisibleAlpha = 0.01;
constexpr double kOpaque = 0.999;

void setFade(QPainter& p, double alpha) { p.setOpacity(alpha < kOpaque ? std::max(alpha, 0.0) : 1.0); }

}  // namespace

// A copy of a sprite at most twice as large as it will be drawn, so that bilinear scaling does
// not alias (sprites are drawn at 8x and shown at a few dozen pixels).
const QImage& FrameCompositor::mipmap(const QImage& sprite, double width) {
    std::vector<QImage>& levels = m_mipmaps[sprite.cacheKey()];
    if (levels.empty()) {
        levels.push_back(sprite);
        while (levels.back().width() > 16)
            levels.push_back(levels.back().scaled(levels.back().size() / 2, Qt::IgnoreAspectRatio,
                                                  Qt::SmoothTransformation));
    }
    std::size_t i = 0;
    while (i + 1 < levels.size() && levels[i + 1].width() >= width) ++i;
    return levels[i];
}

void FrameCompositor::drawRipples(QPainter& p, const Card& card, double zoom,
                                  const std::vector<Ripple>& ripples) {
    const QImage& ring = CursorSprite::ring();
    for (const Ripple& ripple : ripples) {
        const double alpha = OverlayGeometry::rippleOpacity(ripple.progress);
        if (!(alpha > 0)) continue;
        const Vec2 at = card.toOutput(ripple.pos);
        const QRectF rect = OverlayGeometry::ripple({at.x, at.y}, m_outH, zoom, ripple.progress);
        p.setOpacity(std::min(alpha, 1.0));
        p.drawImage(rect, mipmap(ring, rect.width()));
    }
    p.setOpacity(1);
}

void FrameCompositor::drawPointer(QPainter& p, const Card& card, double zoom,
                                  const CursorState& cursor) {
    if (!(cursor.alpha > kVisibleAlpha) || m_style.cursorStyle == "hidden") return;
    // A window or an area take records the pointer wherever it goes; over the canvas outside the
    // recorded picture it would point at nothing the viewer sees.
    if (cursor.pos.x < 0 || cursor.pos.y < 0 || cursor.pos.x > m_srcW || cursor.pos.y > m_srcH)
        return;
    const Vec2 pos = card.toOutput(cursor.pos);
    const QPointF at(pos.x, pos.y);
    if (m_style.cursorStyle == "circle") {
        // A white dot with a dark halo.
        const QRectF dot =
            OverlayGeometry::pointerDot(at, m_outH, zoom, m_style.cursorScale, cursor.clickPulse);
        const double r = dot.width() / 2;
        const double grow = 0.08 * dot.width();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgbF(0, 0, 0, std::clamp(0.35 * cursor.alpha, 0.0, 1.0)));
        p.drawRoundedRect(dot.adjusted(-grow, -grow, grow, grow), r + grow, r + grow);
        p.setBrush(QColor::fromRgbF(1, 1, 1, std::clamp(0.85 * cursor.alpha, 0.0, 1.0)));
        p.drawRoundedRect(dot, r, r);
        return;
    }
    const QImage& sprite = CursorSprite::image(cursor.style);
    const QRectF rect =
        OverlayGeometry::pointerSprite(at, QSizeF(sprite.size()), CursorSprite::hotspot(cursor.style),
                                       m_outH, zoom, m_style.cursorScale, cursor.clickPulse);
    setFade(p, cursor.alpha);
    p.drawImage(rect, mipmap(sprite, rect.width()));
    p.setOpacity(1);
}

void FrameCompositor::drawWebcam(QImage& canvas, const Webcam& webcam) {
    const WebcamPlan& plan = webcam.plan;
    const QImage& frame = webcam.frame;
    if (frame.isNull()) return;
    const QRectF bubble = OverlayGeometry::bubble(plan, m_outW, m_outH);
    const double d = bubble.width(), x = bubble.x(), y = bubble.y();
    const double c = OverlayGeometry::bubbleCornerRadius(plan, m_outH);
    if (!(d > 0)) return;

    // The centred square of the camera picture, narrowed by its zoom (below 1 counts as 1).
    const double side = std::min(frame.width(), frame.height()) / std::max(plan.zoom, 1.0);
    const QRectF crop((frame.width() - side) / 2, (frame.height() - side) / 2, side, side);
    // The looks work on the square itself; without them (the usual plan) the camera frame is
    // scaled straight, sparing a copy of the square every frame.
    const bool looks = plan.blurBackground || plan.enhance || plan.mirror;
    QImage picture = looks ? frame.copy(crop.toAlignedRect()) : frame;
    if (plan.blurBackground) picture = WebcamEffects::blurBackground(picture, *m_personMatte);
    if (plan.enhance) picture = WebcamEffects::enhance(picture);
    if (plan.mirror) picture = picture.mirrored(true, false);

    // Scaled once to the bubble's pixel size, then placed.
    const QRect target = bubble.toAlignedRect();
    QImage placed(target.size(), QImage::Format_ARGB32_Premultiplied);
    const double scale = d / side;
    const QRectF picked = looks ? crop.translated(-crop.toAlignedRect().topLeft()) : crop;
    platform::drawScaled(picture,
                         QTransform(scale, 0, 0, scale, x - target.x() - picked.x() * scale,
                                    y - target.y() - picked.y() * scale),
                         placed, placed.rect());

    QPainter p(&canvas);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    if (plan.shadow) {
        // Built once per bubble size: the plan is the same for every frame of an export.
        const QRectF shadowRect = bubble.translated(0, 0.04 * d);
        const double sigma = 0.05 * d;
        const int reach = static_cast<int>(std::ceil(3 * sigma));
        const QRect area = shadowRect.toAlignedRect().adjusted(-reach, -reach, reach, reach);
        if (m_webcamShadow.isNull() || m_webcamShadowRect != area) {
            QImage shape(area.size(), QImage::Format_ARGB32_Premultiplied);
            shape.fill(Qt::transparent);
            QPainter sp(&shape);
            sp.setRenderHint(QPainter::Antialiasing);
            sp.setPen(Qt::NoPen);
            sp.setBrush(QColor::fromRgbF(0, 0, 0, 0.45));
            sp.drawRoundedRect(shadowRect.translated(-area.topLeft()), c, c);
            sp.end();
            m_webcamShadow = platform::gaussianBlur(shape, sigma);
            m_webcamShadowRect = area;
        }
        p.drawImage(area.topLeft(), m_webcamShadow);
    }
    p.setBrush(QBrush(placed));
    p.setBrushOrigin(target.topLeft());
    p.drawRoundedRect(bubble, c, c);
    if (plan.ring) {
        // A ring 1.4 % of the diameter wide just outside the bubble's edge: the outer rounded
        // square with the bubble cut out. Drawn once per bubble place, like the shadow.
        const double g = 0.014 * d;
        const QRect area = bubble.adjusted(-g, -g, g, g).toAlignedRect();
        if (m_webcamRing.isNull() || m_webcamRingRect != area) {
            m_webcamRing = QImage(area.size(), QImage::Format_ARGB32_Premultiplied);
            m_webcamRing.fill(Qt::transparent);
            QPainterPath ring;
            ring.setFillRule(Qt::OddEvenFill);
            ring.addRoundedRect(bubble.adjusted(-g, -g, g, g), c + g, c + g);
            ring.addRoundedRect(bubble, c, c);
            QPainter rp(&m_webcamRing);
            rp.setRenderHint(QPainter::Antialiasing);
            rp.setPen(Qt::NoPen);
            rp.setBrush(QColor::fromRgbF(1, 1, 1, 0.9));
            rp.drawPath(ring.translated(-area.topLeft()));
            m_webcamRingRect = area;
        }
        p.drawImage(area.topLeft(), m_webcamRing);
    }
}

void FrameCompositor::drawLabels(QPainter& p, const Overlays& overlays) {
    if (overlays.keystroke && overlays.keystroke->alpha > kVisibleAlpha) {
        const QImage& chip = chipImage(overlays.keystroke->text);
        setFade(p, overlays.keystroke->alpha);
        p.drawImage(OverlayGeometry::chip(QSizeF(chip.size()), m_outW, m_outH), chip);
    }
    if (overlays.caption && overlays.caption->alpha > kVisibleAlpha) {
        const QImage& caption = captionImage(overlays.caption->text);
        setFade(p, overlays.caption->alpha);
        const double chipAlpha = overlays.keystroke ? overlays.keystroke->alpha : 0;
        p.drawImage(OverlayGeometry::caption(QSizeF(caption.size()), m_outW, m_outH, chipAlpha),
                    caption);
    }
    if (overlays.chapter && overlays.chapter->alpha > kVisibleAlpha) {
        const QImage& chapter = chapterImage(overlays.chapter->text);
        setFade(p, overlays.chapter->alpha);
        p.drawImage(OverlayGeometry::chapter(QSizeF(chapter.size()), m_outW, m_outH), chapter);
    }
    p.setOpacity(1);
}

}  // namespace mirvo
