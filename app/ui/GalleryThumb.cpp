#include "app/ui/GalleryThumb.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPixmapCache>
#include <QPointer>
#include <QTimer>
#include <utility>
#include <vector>

#include "app/ui/Theme.h"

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

constexpr int kRepaintDelayMs = 40;

}  // namespace

void GalleryThumb::repaintSoon() {
    // Previews arrive one after another from the workers: painting each in a pass of its own
    // costs the GUI thread more than the painting itself, so the ones that arrive within a short
    // while are painted together.
    static std::vector<QPointer<GalleryThumb>> due;
    static QPointer<QTimer> timer;
    if (!timer) {
        timer = new QTimer(QCoreApplication::instance());
        timer->setSingleShot(true);
        timer->setInterval(kRepaintDelayMs);
        QObject::connect(timer, &QTimer::timeout, [] {
            for (const QPointer<GalleryThumb>& thumb : std::exchange(due, {}))
                if (thumb) thumb->update();
        });
    }
    due.emplace_back(this);
    if (!timer->isActive()) timer->start();
}

GalleryThumb::GalleryThumb(qreal selectedBorder, QWidget* parent)
    : QWidget(parent), m_selectedBorder(selectedBorder) {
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
    update();
}

void GalleryThumb::reload() {
    m_asked = false;
    // A load still running answers with an older generation: it is dropped when it arrives.
    ++m_generation;
    update();
}

void GalleryThumb::deliver(quint64 generation, std::optional<QImage> picture) {
    if (generation != m_generation || !picture) return;
    m_picture = std::move(picture);
    repaintSoon();
    emit pictureChanged();
}

void GalleryThumb::paintEvent(QPaintEvent*) {
    if (!m_asked) {
        m_asked = true;
        load(++m_generation);
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, face());
    painter.drawPixmap(0, 0, border());
}

// Dozens of tiles paint at once as a grid comes into view, and antialiased shapes are the dear
// part of it: each tile draws its picture's face once, and the placeholders and borders, alike in
// all tiles of a size, are drawn once for all.
QPixmap GalleryThumb::face() {
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (!m_picture) {
        const QString key = QStringLiteral("mirvo-gallery-placeholder/%1/%2x%3")
                                .arg(QLatin1String(metaObject()->className()))
                                .arg(pixels.width())
                                .arg(pixels.height());
        QPixmap kept;
        if (QPixmapCache::find(key, &kept)) return kept;
        kept = drawn(pixels, ratio, [this](QPainter& painter, const QRectF& frame) {
            paintPlaceholder(painter, frame, false);
        });
        QPixmapCache::insert(key, kept);
        return kept;
    }
    if (m_face.size() != pixels || m_facePicture != m_picture->cacheKey()) {
        m_facePicture = m_picture->cacheKey();
        m_face = drawn(pixels, ratio, [this](QPainter& painter, const QRectF& frame) {
            paintPlaceholder(painter, frame, true);
            // A rounded rectangle filled with the picture, not a clip: a clip path would be
            // drawn as a mask first.
            const QRectF source = filling(m_picture->size(), frame.size());
            QTransform place;
            place.translate(frame.left(), frame.top());
            place.scale(frame.width() / source.width(), frame.height() / source.height());
            place.translate(-source.left(), -source.top());
            QBrush picture(*m_picture);
            picture.setTransform(place);
            painter.setPen(Qt::NoPen);
            painter.setBrush(picture);
            painter.drawRoundedRect(frame, kCorner, kCorner);
        });
    }
    return m_face;
}

QPixmap GalleryThumb::border() const {
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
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
