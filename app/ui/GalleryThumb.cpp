#include "app/ui/GalleryThumb.h"

#include <QCoreApplication>
#include <QPainter>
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
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QRectF frame(rect());
    paintPlaceholder(painter, frame, m_picture.has_value());
    if (m_picture) {
        // A rounded rectangle filled with the picture, not a clip: a clip path is redrawn as a
        // mask on every paint.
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
    }
    // The border lies inside the frame, so the chosen tile keeps its size.
    const qreal width = m_selected ? m_selectedBorder : 1;
    const qreal inset = width / 2;
    painter.setPen(QPen(m_selected ? theme::accentA() : theme::white(0.12), width));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(frame.adjusted(inset, inset, -inset, -inset), kCorner - inset,
                            kCorner - inset);
}

void GalleryThumb::fillFrame(QPainter& painter, const QRectF& frame, const QColor& colour) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawRoundedRect(frame, kCorner, kCorner);
}

}  // namespace mirvo::app
