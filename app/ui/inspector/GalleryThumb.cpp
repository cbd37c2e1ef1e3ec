#include "app/ui/inspector/GalleryThumb.h"

#include <QPainter>
#include <QPixmapCache>
#include <utility>

#include "app/ui/kit/Theme.h"

namespace mirvo::app {

namespace {

constexpr qreal kCorner = 8;
constexpr int kMinimumWidth = 10;

// The part of `picture` with the frame's proportions, centred: the picture fills the frame
// without being stretched.
QRectF filling(QSizeF picture, QSizeF frame) {
    const QSizeF cut = frame.scaled(picture, Qt::KeepAspectRatio);
    return {QPointF((picture.width() - cut.width()) / 2, (picture.height() - cut.height()) / 2),
            cut};
}

}  // namespace

GalleryThumb::GalleryThumb(qreal selectedBorder, QColor underlay, QWidget* parent)
    : QWidget(parent), m_selectedBorder(selectedBorder), m_underlay(underlay) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(kHeight);
}

QSize GalleryThumb::sizeHint() const {
    return {kHeight * 8 / 5, kHeight};
}

QSize GalleryThumb::minimumSizeHint() const {
    return {kMinimumWidth, kHeight};
}

void GalleryThumb::setSelected(bool selected) {
    if (selected == m_selected) return;
    m_selected = selected;
    m_border = QPixmap();
    update();
}

void GalleryThumb::reload() {
    m_asked = false;
    // A load still running answers with an older generation: it is dropped when it arrives.
    ++m_generation;
    update();
}

void GalleryThumb::deliver(quint64 generation, std::optional<QImage> picture, QImage face) {
    if (generation != m_generation || !picture) return;
    m_picture = std::move(picture);
    if (!face.isNull()) {
        m_face = std::move(face);
        m_facePicture = m_picture->cacheKey();
    }
    // Loads answer in batches, one wake-up for many tiles: their updates join in one pass.
    update();
    emit pictureChanged();
}

void GalleryThumb::paintEvent(QPaintEvent*) {
    if (!m_asked) {
        m_asked = true;
        load(++m_generation, recipe());
    }
    const FaceRecipe made = recipe();
    const auto fits = [&made](const QPixmap& pixmap) {
        return pixmap.size() == made.pixels && pixmap.devicePixelRatio() == made.ratio;
    };
    QPainter painter(this);
    if (m_picture) {
        painter.drawImage(0, 0, face());
    } else {
        if (!fits(m_placeholder)) m_placeholder = placeholder(made);
        painter.drawPixmap(0, 0, m_placeholder);
    }
    if (!fits(m_border)) m_border = border(made);
    painter.drawPixmap(0, 0, m_border);
}

GalleryThumb::FaceRecipe GalleryThumb::recipe() const {
    const qreal ratio = devicePixelRatioF();
    return {(QSizeF(size()) * ratio).toSize(), ratio, m_underlay};
}

// Dozens of tiles paint at once as a grid comes into view, and antialiased shapes are the dear
// part of it: the placeholders and borders, alike in all tiles of a size, are drawn once for all,
// and a picture's face comes made from the worker that loaded it.
QPixmap GalleryThumb::placeholder(const FaceRecipe& made) {
    const QString key = QStringLiteral("mirvo-gallery-placeholder/%1/%2x%3")
                            .arg(QLatin1String(metaObject()->className()))
                            .arg(made.pixels.width())
                            .arg(made.pixels.height());
    QPixmap kept;
    if (QPixmapCache::find(key, &kept)) return kept;
    kept = drawn(made.pixels, made.ratio, [this](QPainter& painter, const QRectF& frame) {
        paintPlaceholder(painter, frame);
    });
    QPixmapCache::insert(key, kept);
    return kept;
}

QImage GalleryThumb::face() {
    const FaceRecipe made = recipe();
    // A face made off the GUI thread for another size (the tile was resized meanwhile) or none:
    // made here.
    if (m_face.size() != made.pixels || m_face.devicePixelRatio() != made.ratio ||
        m_facePicture != m_picture->cacheKey()) {
        m_facePicture = m_picture->cacheKey();
        m_face = made.make(*m_picture);
    }
    return m_face;
}

QImage GalleryThumb::FaceRecipe::make(const QImage& picture) const {
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QRectF frame(QPointF(0, 0), QSizeF(pixels) / ratio);
    if (underlay.alpha() != 0) fillFrame(painter, frame, underlay);
    // A rounded rectangle filled with the picture, not a clip: a clip path would be drawn as a
    // mask first.
    const QRectF source = filling(picture.size(), frame.size());
    QTransform place;
    place.translate(frame.left(), frame.top());
    place.scale(frame.width() / source.width(), frame.height() / source.height());
    place.translate(-source.left(), -source.top());
    QBrush brush(picture);
    brush.setTransform(place);
    painter.setPen(Qt::NoPen);
    painter.setBrush(brush);
    painter.drawRoundedRect(frame, kCorner, kCorner);
    return image;
}

QPixmap GalleryThumb::border(const FaceRecipe& made) const {
    const qreal ratio = made.ratio;
    const QSize pixels = made.pixels;
    // The border lies inside the frame, so the chosen tile keeps its size.
    const qreal width = m_selected ? m_selectedBorder : 1;
    const QColor colour = m_selected ? theme::accentA() : theme::white(0.12);
    const QString key = QStringLiteral("mirvo-gallery-border/%1x%2/%3/%4")
                            .arg(pixels.width())
                            .arg(pixels.height())
                            .arg(width)
                            .arg(colour.rgba(), 0, 16);
    QPixmap kept;
    if (QPixmapCache::find(key, &kept)) return kept;
    kept = drawn(pixels, ratio, [&](QPainter& painter, const QRectF& frame) {
        const qreal inset = width / 2;
        painter.setPen(QPen(colour, width));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(frame.adjusted(inset, inset, -inset, -inset), kCorner - inset,
                                kCorner - inset);
    });
    QPixmapCache::insert(key, kept);
    return kept;
}

QPixmap GalleryThumb::drawn(QSize pixels, qreal ratio,
                            const std::function<void(QPainter&, const QRectF&)>& draw) {
    QPixmap image(pixels);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    draw(painter, QRectF(QPointF(0, 0), QSizeF(pixels) / ratio));
    return image;
}

void GalleryThumb::fillFrame(QPainter& painter, const QRectF& frame, const QColor& colour) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawRoundedRect(frame, kCorner, kCorner);
}

}  // namespace mirvo::app
