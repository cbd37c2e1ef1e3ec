#include "app/ui/inspector/CardPreview.h"
#include "app/model/system/WorkPool.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QThreadPool>
#include <charconv>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "app/model/system/PoolQueue.h"
#include "app/model/system/ResultHandOff.h"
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
// Pictures finished close together are shown together within this while.
constexpr std::chrono::milliseconds kFrame(16);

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

// A finished render on its way to the GUI thread.
struct CardPreview::Parcel {
    QPointer<CardPreview> preview;  // read on the GUI thread only
    quint64 generation = 0;
    Finished picture;
};

// Every preview's finished renders go through one hand-off: a change of accent finishing eight
// pictures within a millisecond of one another costs one wake-up and one repaint, not eight, and
// while a slider is dragged a picture waits a frame at most.
ResultHandOff<CardPreview::Parcel>& CardPreview::handOff() {
    // Never destroyed: renders still running as the process ends hand their pictures to it.
    static auto* const home = new QObject;
    static auto* const handOff =
        new ResultHandOff<Parcel>(home, kFrame, [](std::vector<Parcel> parcels) {
            for (Parcel& parcel : parcels)
                if (parcel.preview)
                    parcel.preview->showPicture(parcel.generation, std::move(parcel.picture));
        });
    return *handOff;
}

namespace {

// One render's due picture: handed once, or forgone when the render is dropped unfinished (its
// future cancelled), so that it holds no other picture back.
template <class Parcel>
class Ticket {
  public:
    explicit Ticket(ResultHandOff<Parcel>& handOff) : m_handOff(&handOff) { handOff.expect(1); }
    Ticket(const Ticket&) = delete;
    Ticket& operator=(const Ticket&) = delete;
    ~Ticket() {
        if (m_handOff) m_handOff->forgo();
    }
    // Any thread; once.
    void hand(Parcel parcel) { std::exchange(m_handOff, nullptr)->hand(std::move(parcel)); }

  private:
    ResultHandOff<Parcel>* m_handOff;
};

}  // namespace

QImage CardPreview::render(const TextCard& card, const StyleSpec& style) {
    FrameCompositor compositor(OutputSpec{kWidth, kHeight, 30}, style, kRecorded);
    return compositor.composeCard(card, kProgress);
}

QString CardPreview::key(const TextCard& card, const StyleSpec& style) {
    return key(card, styleKey(style));
}

QString CardPreview::styleKey(const StyleSpec& style) {
    json::Json background;
    to_json(background, style.background);
    return QString::fromStdString(background.dump()) + u'|' + decimalText(style.cornerRadius);
}

QString CardPreview::key(const TextCard& card, const QString& styleKey) {
    const QStringList parts{QString::fromStdString(card.title),
                            QString::fromStdString(card.subtitle.value_or(std::string())),
                            QString::fromStdString(card.design),
                            QString::fromStdString(card.accentHex), styleKey};
    return parts.join(u'|');
}

CardPreview::CardPreview(Render render, QWidget* parent)
    : QWidget(parent), m_render(std::move(render)) {
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setMinimumSize(32, 18);
}

CardPreview::~CardPreview() = default;

void CardPreview::setCard(const TextCard& card, const StyleSpec& style) {
    // Writing the background as JSON is most of a key's cost, and the style rarely changes.
    if (style.background != m_keyedBackground || style.cornerRadius != m_keyedRadius ||
        m_styleKey.isEmpty()) {
        m_styleKey = styleKey(style);
        m_keyedBackground = style.background;
        m_keyedRadius = style.cornerRadius;
    }
    QString key = CardPreview::key(card, m_styleKey);
    if (key == m_key) return;
    m_key = std::move(key);
    // Back to the card last started before it was painted: its render still counts.
    if (m_key == m_startedKey) {
        m_asked.reset();
        return;
    }
    m_asked = std::pair(card, style);
    // In view, it starts now: a repaint to start it would only paint the picture that stays until
    // the new one comes. Out of view (a pane not shown, as all are built at start, or scrolled
    // away) it starts when painted.
    if (!visibleRegion().isEmpty()) startAsked();
}

void CardPreview::startAsked() {
    const auto [card, style] = *std::exchange(m_asked, std::nullopt);
    m_startedKey = m_key;
    start(card, style);
}

void CardPreview::clear() {
    ++m_generation;
    m_waiting = false;
    m_key.clear();
    m_startedKey.clear();
    m_asked.reset();
    release(std::exchange(m_picture, {}));
    update();
}

void CardPreview::release(Finished picture) {
    for (QImage* image : {&picture.image, &picture.framed, &picture.shown})
        if (!image->isNull()) m_released.push_back(std::move(*image));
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
    m_waiting = true;
    // Scaling and rounding a picture costs more than painting it: that too is done off the GUI
    // thread, for the frame's size now, so that painting is a copy.
    // The outline too is drawn there, as it is now: the picture is then painted in one copy.
    auto finish = [size = frameInPixels(), ratio = devicePixelRatioF(), outline = m_outline,
                   ticket = std::make_shared<Ticket<Parcel>>(handOff()),
                   preview = QPointer<CardPreview>(this), generation,
                   released = std::exchange(m_released, {})](QImage image) mutable {
        released.clear();
        QImage inFrame = framed(image, size, ratio);
        QImage shown = outlined(inFrame, outline);
        ticket->hand(Parcel{std::move(preview),
                            generation,
                            {std::move(image), std::move(inFrame), std::move(shown), outline}});
    };
    if (!m_render) {
        // Made and framed in one job, with nothing to wait on: no future to keep.
        PoolQueue::of(*workPool(), kUserPriority)
            .push([card, style, finish = std::move(finish)]() mutable {
                finish(render(card, style));
            });
        return;
    }
    QFuture<QImage> future = m_render(card, style);
    // Framed on the thread that finishes the render, without another pool task; a render that
    // is done already would be framed here, so it goes to the pool.
    if (future.isFinished())
        future.then(workPool(), std::move(finish));
    else
        future.then(QtFuture::Launch::Sync, std::move(finish));
}

void CardPreview::showPicture(quint64 generation, Finished picture) {
    // A render of a key that has changed since would put back a card no longer asked for.
    if (generation != m_generation) {
        release(std::move(picture));
        return;
    }
    m_waiting = false;
    if (picture.image.isNull()) {
        release(std::move(picture));
        picture = {};
    }
    release(std::exchange(m_picture, std::move(picture)));
    update();
    emit rendered();
}

void CardPreview::setOutline(const QColor& colour, qreal width) {
    const Outline outline{colour, width};
    if (outline == m_outline) return;
    m_outline = outline;
    m_outlineImage = QImage();
    update();
}

int CardPreview::heightForWidth(int width) const {
    return qRound(width / kAspect);
}

QSize CardPreview::sizeHint() const {
    return {kWidth / 2, kHeight / 2};
}

void CardPreview::paintEvent(QPaintEvent*) {
    if (m_asked) startAsked();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = frame();
    const QSize pixels = frameInPixels();
    Finished& picture = m_picture;
    if (!picture.image.isNull() && picture.framed.size() != pixels) {
        picture.framed = framed(picture.image, pixels, devicePixelRatioF());
        picture.shown = QImage();
    }
    if (!picture.framed.isNull()) {
        if (picture.shown.isNull() || picture.outline != m_outline) {
            picture.shown = outlined(picture.framed, m_outline);
            picture.outline = m_outline;
        }
        // The picture covers the placeholder: its corners are cut to the same shape.
        painter.drawImage(area.topLeft(), picture.shown);
        return;
    }
    QPainterPath shape;
    shape.addRoundedRect(area, kCorner, kCorner);
    painter.fillPath(shape, QColor::fromRgbF(0, 0, 0, 0.3f));
    if (m_outline.width > 0) {
        // Stroking the rounded border costs more than copying it: it is drawn once per size.
        if (m_outlineImage.size() != pixels)
            m_outlineImage = outlineOnly(pixels, devicePixelRatioF());
        painter.drawImage(area.topLeft(), m_outlineImage);
    }
}

void CardPreview::drawOutline(QPainter& painter, QSizeF size, const Outline& outline) {
    painter.setRenderHint(QPainter::Antialiasing);
    // Inside the shape: the border must not spill into the gap between tiles.
    const qreal inset = outline.width / 2;
    painter.setPen(QPen(outline.colour, outline.width));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(QPointF(), size).adjusted(inset, inset, -inset, -inset),
                            kCorner - inset, kCorner - inset);
}

QImage CardPreview::outlined(const QImage& framed, const Outline& outline) {
    if (framed.isNull() || outline.width <= 0) return framed;
    QImage shown = framed.copy();
    QPainter painter(&shown);
    drawOutline(painter, shown.deviceIndependentSize(), outline);
    return shown;
}

QImage CardPreview::outlineOnly(QSize size, qreal ratio) const {
    QImage border(size, QImage::Format_ARGB32_Premultiplied);
    border.fill(Qt::transparent);
    border.setDevicePixelRatio(ratio);
    QPainter painter(&border);
    drawOutline(painter, border.deviceIndependentSize(), m_outline);
    return border;
}

}  // namespace mirvo::app
