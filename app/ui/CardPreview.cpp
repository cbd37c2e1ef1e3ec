#include "app/ui/CardPreview.h"

#include <QFutureWatcher>
#include <QPainter>
#include <QPainterPath>
#include <QPromise>
#include <QThreadPool>
#include <charconv>
#include <memory>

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
    m_image.reset();
    update();
}

void CardPreview::start(const TextCard& card, const StyleSpec& style) {
    const quint64 generation = ++m_generation;
    auto* watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        // A render of a key that has changed since would put back a card no longer asked for.
        if (generation != m_generation) return;
        const QFuture<QImage> future = watcher->future();
        QImage picture = future.resultCount() > 0 ? future.result() : QImage();
        if (picture.isNull())
            m_image.reset();
        else
            m_image = std::move(picture);
        update();
        emit rendered();
    });
    watcher->setFuture(m_render(card, style));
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
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QRectF frame = fitted(QRectF(rect()));
    QPainterPath shape;
    shape.addRoundedRect(frame, kCorner, kCorner);
    painter.fillPath(shape, QColor::fromRgbF(0, 0, 0, 0.3f));
    if (m_image) {
        painter.save();
        painter.setClipPath(shape);
        painter.drawImage(frame, *m_image);
        painter.restore();
    }
    if (m_outlineWidth > 0) {
        // Inside the shape: the border must not spill into the gap between tiles.
        const qreal inset = m_outlineWidth / 2;
        QPainterPath border;
        border.addRoundedRect(frame.adjusted(inset, inset, -inset, -inset), kCorner - inset,
                              kCorner - inset);
        painter.setPen(QPen(m_outline, m_outlineWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(border);
    }
}

}  // namespace mirvo::app
