#include "app/ui/CardPreview.h"

#include <QPainter>
#include <QPainterPath>
#include <QPromise>
#include <QThreadPool>
#include <charconv>
#include <cmath>
#include <memory>
#include <mutex>
#include <utility>

#include "core/Json.h"
#include "render/FrameCompositor.h"

namespace mirvo::app {

namespace {

constexpr int kWidth = 480;
constexpr int kHeight = 270;
constexpr QSize kRecorded(1920, 1080);
constexpr double kProgress = 0.5;  // the middle of the card's time: fully in, not yet leaving
constexpr qreal kCorner = 8;
constexpr double kAspect = 16.0 / 9.0;
// Above the pool's default: the user waits on these, not on the swatches behind them.
constexpr int kUserPriority = 1;

// The shortest text that reads back as the same number: two radii that differ never share a key.
QString decimalText(double value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return QString::fromLatin1(text, int(end - text));
}

// The largest 16:9 rectangle inside `area`, centred.
QRectF fitted(const QRectF& area) {
    QSizeF size(area.width(), area.width() / kAspect);
    if (size.height() > area.height()) size = QSizeF(area.height() * kAspect, area.height());
    return {area.center() - QPointF(size.width() / 2, size.height() / 2), size};
}

}  // namespace

QImage CardPreview::render(const TextCard& card, const StyleSpec& style) {
    FrameCompositor compositor(OutputSpec{kWidth, kHeight, 30}, style, kRecorded);
    return compositor.composeCard(card, kProgress);
}

CardPreview::Render CardPreview::pooled() {
    return [](const TextCard& card, const StyleSpec& style) {
        auto promise = std::make_shared<QPromise<QImage>>();
        promise->start();
        QFuture<QImage> future = promise->future();
        QThreadPool::globalInstance()->start(
            [promise, card, style] {
                promise->addResult(render(card, style));
                promise->finish();
            },
            kUserPriority);
        return future;
    };
}

QString CardPreview::key(const TextCard& card, const StyleSpec& style) {
    json::Json background;
    to_json(background, style.background);
    const QStringList parts{QString::fromStdString(card.title),
                            QString::fromStdString(card.subtitle.value_or(std::string())),
                            QString::fromStdString(card.design),
                            QString::fromStdString(card.accentHex),
                            QString::fromStdString(background.dump()),
                            decimalText(style.cornerRadius)};
    return parts.join(u'|');
}

CardPreview::CardPreview(Render render, QWidget* parent)
    : QWidget(parent), m_render(render ? std::move(render) : pooled()) {
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setMinimumSize(32, 18);
    m_inbox->owner = this;
}

CardPreview::~CardPreview() {
    const std::lock_guard lock(m_inbox->mutex);
    m_inbox->owner = nullptr;
}

void CardPreview::setCard(const TextCard& card, const StyleSpec& style) {
    const QString key = CardPreview::key(card, style);
    if (key == m_key) return;
    m_key = key;
    start(card, style);
}

void CardPreview::clear() {
    ++m_generation;
    m_key.clear();
    release(std::exchange(m_image, std::nullopt).value_or(QImage()), std::move(m_shown));
    update();
}

void CardPreview::release(QImage image, QImage shown) {
    for (QImage* picture : {&image, &shown})
        if (!picture->isNull()) m_released.push_back(std::move(*picture));
}

QRectF CardPreview::frame() const {
    // On whole pixels: the picture is then painted without resampling.
    const QRectF area = fitted(QRectF(rect()));
    return {QPointF(std::round(area.x()), std::round(area.y())),
            QSizeF(std::floor(area.width()), std::floor(area.height()))};
}

QSize CardPreview::frameInPixels() const {
    return (frame().size() * devicePixelRatioF()).toSize();
}

QImage CardPreview::framed(const QImage& image, QSize size, qreal ratio) {
    if (image.isNull() || size.isEmpty()) return {};
    QImage shown(size, QImage::Format_ARGB32_Premultiplied);
    shown.fill(Qt::transparent);
    QPainter painter(&shown);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QPainterPath corners;
    corners.addRoundedRect(QRectF(QPointF(), QSizeF(size)), kCorner * ratio, kCorner * ratio);
    painter.setClipPath(corners);
    painter.drawImage(QRectF(QPointF(), QSizeF(size)),
                      image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    painter.end();
    shown.setDevicePixelRatio(ratio);
    return shown;
}

void CardPreview::start(const TextCard& card, const StyleSpec& style) {
    const quint64 generation = ++m_generation;
    // Scaling and rounding a picture costs more than painting it: that too is done off the GUI
    // thread, for the frame's size now.
    const QSize size = frameInPixels();
    const qreal ratio = devicePixelRatioF();
    // One queued call back per render, posted while the preview is known to live.
    m_render(card, style)
        .then(QThreadPool::globalInstance(),
              [size, ratio, generation, inbox = m_inbox,
               released = std::exchange(m_released, {})](QImage image) {
                  QImage shown = framed(image, size, ratio);
                  const std::lock_guard lock(inbox->mutex);
                  if (!inbox->owner) return;
                  QMetaObject::invokeMethod(
                      inbox->owner,
                      [owner = inbox->owner, generation,
                       picture = Finished{std::move(image), std::move(shown)}]() mutable {
                          owner->showPicture(generation, std::move(picture));
                      },
                      Qt::QueuedConnection);
              });
}

void CardPreview::showPicture(quint64 generation, Finished picture) {
    // A render of a key that has changed since would put back a card no longer asked for.
    if (generation != m_generation) {
        release(std::move(picture.image), std::move(picture.shown));
        return;
    }
    release(std::exchange(m_image, std::nullopt).value_or(QImage()), std::move(m_shown));
    if (!picture.image.isNull()) {
        m_image = std::move(picture.image);
        m_shown = std::move(picture.shown);
    }
    update();
    emit rendered();
}

void CardPreview::setOutline(const QColor& colour, qreal width) {
    if (colour == m_outline && width == m_outlineWidth) return;
    m_outline = colour;
    m_outlineWidth = width;
    update();
}

int CardPreview::heightForWidth(int width) const {
    return qRound(width / kAspect);
}

QSize CardPreview::sizeHint() const {
    return {kWidth / 2, kHeight / 2};
}

void CardPreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = frame();
    if (m_image && m_shown.size() != frameInPixels())
        m_shown = framed(*m_image, frameInPixels(), devicePixelRatioF());
    if (m_image && !m_shown.isNull()) {
        // The picture covers the placeholder: its corners are cut to the same shape.
        painter.drawImage(area.topLeft(), m_shown);
    } else {
        QPainterPath shape;
        shape.addRoundedRect(area, kCorner, kCorner);
        painter.fillPath(shape, QColor::fromRgbF(0, 0, 0, 0.3f));
    }
    if (m_outlineWidth > 0) {
        // Inside the shape: the border must not spill into the gap between tiles.
        const qreal inset = m_outlineWidth / 2;
        painter.setPen(QPen(m_outline, m_outlineWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(area.adjusted(inset, inset, -inset, -inset), kCorner - inset,
                                kCorner - inset);
    }
}

}  // namespace mirvo::app
