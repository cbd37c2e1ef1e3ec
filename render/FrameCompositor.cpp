// Construction, card placement, the background, shadow and framed recording of each frame, the
// card frames and the label caches. The overlays are in FrameOverlays.cpp.
#include "FrameCompositor.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/ImageFilters.h"
#include "render/BackgroundRenderer.h"
#include "render/TextCards.h"
#include "render/TextOverlays.h"

namespace mirvo {

namespace {

constexpr double kCentredBelow = 0.96;  // share of the canvas up to which an axis stays centred
constexpr double kFollowBand = 0.08;    // …and over which it eases into following the camera
constexpr std::size_t kCaptionCacheLimit = 200;
constexpr std::size_t kCardCacheLimit = 9;

double smoothstep(double t) {
    return t * t * (3 - 2 * t);
}

// A NaN ratio counts as 0.
double followWeight(double ratio) {
    const double t = (ratio - kCentredBelow) / kFollowBand;
    if (!(t > 0)) return 0;
    return smoothstep(std::min(t, 1.0));
}

// The whole pixels lying entirely inside a rectangle.
QRect pixelsWithin(const QRectF& r) {
    const int x0 = static_cast<int>(std::ceil(r.left())), y0 = static_cast<int>(std::ceil(r.top()));
    const int x1 = static_cast<int>(std::floor(r.right())),
              y1 = static_cast<int>(std::floor(r.bottom()));
    return x1 > x0 && y1 > y0 ? QRect(x0, y0, x1 - x0, y1 - y0) : QRect();
}

}  // namespace

FrameCompositor::FrameCompositor(const OutputSpec& output, const StyleSpec& style, QSize sourceSize,
                                 std::unique_ptr<PersonMatte> matte)
    : FrameCompositor(output, style, sourceSize,
                      BackgroundRenderer::image(style.background, std::max(1, int(output.width)),
                                                std::max(1, int(output.height))),
                      std::move(matte)) {}

FrameCompositor::FrameCompositor(const OutputSpec& output, const StyleSpec& style, QSize sourceSize,
                                 QImage background, std::unique_ptr<PersonMatte> matte)
    : m_outW(static_cast<double>(output.width)),
      m_outH(static_cast<double>(output.height)),
      m_srcW(sourceSize.width()),
      m_srcH(sourceSize.height()),
      m_style(style),
      m_background(std::move(background)),
      m_personMatte(matte ? std::move(matte) : std::make_unique<PersonMatte>()) {}

FrameCompositor::~FrameCompositor() = default;
FrameCompositor::FrameCompositor(FrameCompositor&&) noexcept = default;
FrameCompositor& FrameCompositor::operator=(FrameCompositor&&) noexcept = default;

FrameCompositor::Card FrameCompositor::card(const CameraRig::State& camera) const {
    double s0;
    if (m_style.fillsCanvas) {
        s0 = std::max(m_outW / m_srcW, m_outH / m_srcH);
    } else {
        const double inset = m_outH * m_style.padding;
        s0 = std::min((m_outW - 2 * inset) / m_srcW, (m_outH - 2 * inset) / m_srcH);
    }
    Card c;
    c.scale = s0 * camera.zoom;
    c.w = m_srcW * c.scale;
    c.h = m_srcH * c.scale;
    // Following: the camera centre at the canvas centre, clamped so no canvas edge shows.
    const double fx = std::min(std::max(m_outW / 2 - camera.center.x * c.scale, m_outW - c.w), 0.0);
    const double fy = std::min(std::max(m_outH / 2 - camera.center.y * c.scale, m_outH - c.h), 0.0);
    const double ox = (m_outW - c.w) / 2;
    const double oy = (m_outH - c.h) / 2;
    const double sx = followWeight(c.w / m_outW);
    const double sy = followWeight(c.h / m_outH);
    c.origin = {ox + (fx - ox) * sx, oy + (fy - oy) * sy};
    return c;
}

bool FrameCompositor::backgroundIsLight() {
    if (!m_backgroundIsLight) {
        const QColor mean = platform::areaAverage(m_background);
        m_backgroundIsLight =
            (0.299 * mean.red() + 0.587 * mean.green() + 0.114 * mean.blue()) / 255 > 0.6;
    }
    return *m_backgroundIsLight;
}

void FrameCompositor::drawShadow(QImage& canvas, const QRectF& cardRect) {
    if (!m_shadow)
        m_shadow = std::make_unique<ShadowPatch>(m_style.cornerRadius, m_style.shadowRadius * 0.5);
    const QRectF shadowRect = cardRect.translated(0, m_style.shadowOffsetY);
    QPainter p(&canvas);
    p.setOpacity(m_style.shadowOpacity);
    // Most of the shadow lies under the card, which is opaque but for its rounded corners:
    // leave that part out instead of blending a card-sized area for nothing.
    const double r = std::max(m_style.cornerRadius, 0.0) + 1;
    const QRect across = cardRect.adjusted(1, r, -1, -r).toRect();
    const QRect down = cardRect.adjusted(r, 1, -r, -1).toRect();
    QRegion visible(canvas.rect());
    if (across.isValid()) visible -= across;
    if (down.isValid()) visible -= down;
    p.setClipRegion(visible);
    if (m_shadow->draw(p, shadowRect)) return;
    // A card smaller than the pieces (tiny canvases): blur its shadow directly, at a reduced size
    // where the blur is wide (a soft shadow loses nothing), and keep it while the card keeps its
    // size.
    const int margin = m_shadow->margin;
    const QRect area = shadowRect.adjusted(-margin, -margin, margin, margin).toAlignedRect();
    if (m_smallShadow.isNull() || m_smallShadowSize != area.size()) {
        const double sigma = m_style.shadowRadius * 0.5;
        const double shrink = std::max(1.0, sigma / 4);
        const QSize reduced(std::max(1, int(std::ceil(area.width() / shrink))),
                            std::max(1, int(std::ceil(area.height() / shrink))));
        QImage shape(reduced, QImage::Format_ARGB32_Premultiplied);
        shape.fill(Qt::transparent);
        QPainter sp(&shape);
        sp.setRenderHint(QPainter::Antialiasing);
        sp.setPen(Qt::NoPen);
        sp.setBrush(Qt::black);
        sp.scale(1 / shrink, 1 / shrink);
        sp.drawRoundedRect(shadowRect.translated(-area.topLeft()), m_style.cornerRadius,
                           m_style.cornerRadius);
        sp.end();
        m_smallShadow = platform::gaussianBlur(shape, sigma / shrink);
        m_smallShadowSize = area.size();
    }
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRect(area.topLeft(), area.size()), m_smallShadow);
}

QImage FrameCompositor::takeBuffer() {
    return m_frames.take(m_background.width(), m_background.height(),
                         QImage::Format_ARGB32_Premultiplied);
}

// The radius of the card's corners. Zoomed past the canvas on both axes, the card is clamped
// against the canvas edges, where a rounded corner would leave a notch of background in the
// canvas corner: the corners square off as the card outgrows the canvas by one radius. A card
// filling the canvas exactly keeps its rounded corners.
double FrameCompositor::cornerRadius(const Card& card) const {
    const double r = std::max(m_style.cornerRadius, 0.0);
    const double overflow = std::min(card.w - m_outW, card.h - m_outH);
    if (!(overflow > 0) || !(r > 0)) return r;
    return r * std::max(0.0, 1 - overflow / r);
}

// Whether the card reaches past every edge of the canvas; with `cornersToo`, also with its rounded
// corners out of view, as usually when zoomed in.
bool FrameCompositor::coversCanvas(const Card& card, bool cornersToo) const {
    const double left = card.origin.x, top = card.origin.y;
    const double right = left + card.w, bottom = top + card.h;
    const bool covers = left <= 0 && top <= 0 && right >= m_outW && bottom >= m_outH;
    if (!covers || !cornersToo) return covers;
    const double r = cornerRadius(card);
    return (left + r <= 0 || top + r <= 0) && (right - r >= m_outW || top + r <= 0) &&
           (left + r <= 0 || bottom - r >= m_outH) && (right - r >= m_outW || bottom - r >= m_outH);
}

// The canvas pixels that the card covers completely, away from its rounded corners and its
// antialiased edges.
QRegion FrameCompositor::insideOf(const Card& card, const QRect& canvas) const {
    const QRectF rect(card.origin.x, card.origin.y, card.w, card.h);
    const double r = cornerRadius(card) + 1;
    QRegion inside;
    inside += pixelsWithin(rect.adjusted(1, r, -1, -r));
    inside += pixelsWithin(rect.adjusted(r, 1, -r, -1));
    return inside & canvas;
}

void FrameCompositor::drawFrame(QImage& canvas, const QImage& source, const Card& card,
                                const std::optional<Motion>& motion, const QRegion& inside) {
    const QRectF rect(card.origin.x, card.origin.y, card.w, card.h);
    const QRect visible = rect.toAlignedRect().intersected(canvas.rect());
    if (visible.isEmpty()) return;
    const bool blurs = m_style.motionBlur && motion;
    const double radius = cornerRadius(card);
    // A source smaller than the recorded size (the preview's proxy) is scaled up within the same
    // resampling pass instead of as a full-size copy first; a recorded-size source is drawn with
    // exactly the card's scale.
    const double sx = source.width() > 0 && source.width() != m_srcW
                          ? card.scale * (m_srcW / source.width())
                          : card.scale;
    const double sy = source.height() > 0 && source.height() != m_srcH
                          ? card.scale * (m_srcH / source.height())
                          : card.scale;
    const QTransform toCanvas(sx, 0, 0, sy, card.origin.x, card.origin.y);

    // Covering the canvas, the recording is drawn straight onto it, pixel for pixel the same.
    if (!blurs && coversCanvas(card, true)) {
        platform::drawScaled(source, toCanvas, canvas, canvas.rect());
        return;
    }

    if (!blurs) {
        // Away from its rounded corners and antialiased edges the card is the placed recording
        // itself (a recording has no transparency): that part is drawn straight onto the canvas,
        // and only the thin rim around it goes through the rasterizer.
        for (const QRect& part : inside) platform::drawScaled(source, toCanvas, canvas, part);
        const QRegion rim = QRegion(visible) - inside;
        if (m_layer.size() != visible.size() || !m_layer.isDetached())
            m_layer = QImage(visible.size(), QImage::Format_ARGB32_Premultiplied);
        const QTransform toLayer = toCanvas * QTransform::fromTranslate(-visible.x(), -visible.y());
        for (const QRect& part : rim)
            platform::drawScaled(source, toLayer, m_layer, part.translated(-visible.topLeft()));
        // One pass of the rasterizer for the whole rim: each pass has a fixed cost well above
        // that of the rim's few pixels.
        QPainter p(&canvas);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setClipRegion(rim);
        p.setBrush(QBrush(m_layer));
        p.setBrushOrigin(visible.topLeft());
        p.drawRoundedRect(rect, radius, radius);
        return;
    }

    if (m_layer.size() != visible.size() || !m_layer.isDetached())
        m_layer = QImage(visible.size(), QImage::Format_ARGB32_Premultiplied);
    platform::drawScaled(source, toCanvas * QTransform::fromTranslate(-visible.x(), -visible.y()),
                         m_layer, m_layer.rect());

    // Each blur writes into the other layer, and the two trade places: both keep their pixels
    // from frame to frame.
    const double d = std::hypot(motion->dx, motion->dy);
    if (d > 1.2) {  // canvas y grows downwards; the blur's angle is y-up
        platform::motionBlur(m_layer, std::min(0.9 * d, 18.0), std::atan2(-motion->dy, motion->dx),
                             m_blurred);
        std::swap(m_layer, m_blurred);
    }
    if (motion->zoomPx > 1.5) {
        platform::zoomBlur(m_layer, {m_outW * 0.5 - visible.x(), m_outH * 0.5 - visible.y()},
                           std::min(0.9 * motion->zoomPx, 8.0), m_blurred);
        std::swap(m_layer, m_blurred);
    }

    // Rounded corners, antialiased, over the base.
    QPainter p(&canvas);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QBrush(m_layer));
    p.setBrushOrigin(visible.topLeft());
    p.drawRoundedRect(rect, radius, radius);
}

QImage FrameCompositor::compose(const QImage& source, const CameraRig::State& camera,
                                const Overlays& overlays, const std::optional<Motion>& motion) {
    const Card c = card(camera);
    QImage canvas = takeBuffer();
    const QRectF rect(c.origin.x, c.origin.y, c.w, c.h);
    const bool shadowed = !coversCanvas(c, false) && m_style.shadowOpacity > 0;
    // What the card will cover completely is left out: it is drawn over anyway. The same region
    // goes to drawFrame, so what is left out here is exactly what it draws straight.
    const bool blurs = m_style.motionBlur && motion;
    const QRegion inside = blurs ? QRegion() : insideOf(c, canvas.rect());
    const QRegion uncovered = QRegion(canvas.rect()) - inside;
    auto copy = [&](const QImage& from) {
        const auto line = static_cast<std::size_t>(canvas.bytesPerLine());
        const std::size_t pixel = sizeof(QRgb);
        uchar* to = canvas.bits();
        for (const QRect& part : uncovered)
            for (int y = part.top(); y <= part.bottom(); ++y)
                std::memcpy(to + y * line + part.left() * pixel,
                            from.constBits() + y * line + part.left() * pixel,
                            part.width() * pixel);
    };
    if (shadowed && rect == m_lastCard) {
        // The second frame in the same place: from here on the shadow is drawn once.
        if (m_backdrop.isNull() || m_backdropCard != rect) {
            m_backdrop = m_background.copy();
            drawShadow(m_backdrop, rect);
            m_backdropCard = rect;
        }
        copy(m_backdrop);
    } else if (blurs || !coversCanvas(c, true)) {
        // A recording covering the canvas hides the whole background.
        copy(m_background);
        if (shadowed) drawShadow(canvas, rect);
    }
    m_lastCard = rect;
    drawFrame(canvas, source, c, motion, inside);

    QPainter p(&canvas);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    drawRipples(p, c, camera.zoom, overlays.ripples);
    if (overlays.cursor) drawPointer(p, c, camera.zoom, *overlays.cursor);
    if (overlays.webcam) {
        p.end();
        drawWebcam(canvas, *overlays.webcam);
        p.begin(&canvas);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
    }
    drawLabels(p, overlays);
    p.end();
    return m_frames.handOut(canvas);
}

QImage FrameCompositor::composeCard(const TextCard& textCard, double progress) {
    const std::string key = TextCards::cacheKey(textCard);
    auto it = m_textCardCache.find(key);
    if (it == m_textCardCache.end()) {
        if (m_textCardCache.size() >= kCardCacheLimit) m_textCardCache.clear();
        it = m_textCardCache
                 .emplace(key,
                          TextCards::textCardImage(textCard, m_outW, m_outH, backgroundIsLight()))
                 .first;
    }
    const QImage& block = it->second;
    const TextCards::Placement place =
        TextCards::placement(textCard, progress, QSizeF(block.size()), m_outW, m_outH);

    // A pooled buffer like every content frame: a card lasts seconds, a fresh canvas a frame
    // would cost an allocation the size of the picture each time.
    QImage canvas = takeBuffer();
    std::memcpy(canvas.bits(), m_background.constBits(),
                static_cast<std::size_t>(m_background.sizeInBytes()));
    QPainter p(&canvas);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (place.alpha < 0.999) p.setOpacity(std::max(place.alpha, 0.0));
    p.drawImage(place.rect, block);
    p.end();
    return m_frames.handOut(canvas);
}

const QImage& FrameCompositor::chipImage(const std::string& label) {
    auto it = m_chipCache.find(label);
    if (it == m_chipCache.end())
        it = m_chipCache.emplace(label, TextOverlays::chipImage(label, m_outW, m_outH)).first;
    return it->second;
}

const QImage& FrameCompositor::captionImage(const std::string& text) {
    auto it = m_captionCache.find(text);
    if (it == m_captionCache.end()) {
        if (m_captionCache.size() > kCaptionCacheLimit) m_captionCache.clear();
        it = m_captionCache.emplace(text, TextOverlays::captionImage(text, m_outW, m_outH)).first;
    }
    return it->second;
}

const QImage& FrameCompositor::chapterImage(const std::string& title) {
    auto it = m_chapterCache.find(title);
    if (it == m_chapterCache.end())
        it = m_chapterCache.emplace(title, TextOverlays::chapterImage(title, m_outW, m_outH)).first;
    return it->second;
}

}  // namespace mirvo
