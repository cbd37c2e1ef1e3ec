#include "app/ui/GalleryThumb.h"

#include <QPainter>
#include <QPainterPath>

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

}  // namespace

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
    update();
    emit pictureChanged();
}

void GalleryThumb::paintEvent(QPaintEvent*) {
    if (!m_asked) {
        m_asked = true;
        load(++m_generation);
    }
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QRectF frame(rect());
    QPainterPath clip;
    clip.addRoundedRect(frame, kCorner, kCorner);
    painter.save();
    painter.setClipPath(clip);
    paintPlaceholder(painter, frame, m_picture.has_value());
    if (m_picture) painter.drawImage(frame, *m_picture, filling(m_picture->size(), frame.size()));
    painter.restore();
    // The border lies inside the frame, so the chosen tile keeps its size.
    const qreal width = m_selected ? m_selectedBorder : 1;
    const qreal inset = width / 2;
    painter.setPen(QPen(m_selected ? theme::accentA() : theme::white(0.12), width));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(frame.adjusted(inset, inset, -inset, -inset), kCorner - inset,
                            kCorner - inset);
}

}  // namespace mirvo::app
