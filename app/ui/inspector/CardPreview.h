#pragma once
// One title or end card drawn as it will appear in the export: the card composed over the style's
// background at 480 × 270 and scaled to its rounded 16:9 frame off the GUI thread, which only
// paints it. A dark rounded placeholder stands until the first render arrives; later renders
// replace the picture only when they belong to the card shown now. Use on the GUI thread.
#include <QColor>
#include <QFuture>
#include <QImage>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/SideMediaPlans.h"
#include "core/StyleSpec.h"

namespace mirvo::app {

template <class T>
class ResultHandOff;

class CardPreview final : public QWidget {
    Q_OBJECT

  public:
    // Starts one render and returns its future, which is given one picture (a null image: nothing
    // could be drawn). Called on the GUI thread; the future may finish on any thread.
    using Render = std::function<QFuture<QImage>(const TextCard&, const StyleSpec&)>;

    // The picture of one card: composed at progress 0.5 on a 480 × 270 canvas for a 1920 × 1080
    // recording. Re-entrant: each call makes its own compositor.
    static QImage render(const TextCard& card, const StyleSpec& style);
    // What a picture depends on: the texts, design and accent of the card, the background's JSON
    // text and the corner radius of the style, joined with "|". Not the card's duration nor the
    // rest of the style.
    static QString key(const TextCard& card, const StyleSpec& style);

    // `render` empty: render() on the shared thread pool, ahead of background work of default
    // priority.
    explicit CardPreview(Render render = {}, QWidget* parent = nullptr);
    ~CardPreview() override;

    // Shows `card` over `style`'s background; renders again if their key changed, at once when in
    // view, else when next painted. The picture in place stays until the new one arrives.
    void setCard(const TextCard& card, const StyleSpec& style);
    // Forgets the card and its picture; a render still running is ignored when it finishes.
    void clear();
    const QString& currentKey() const { return m_key; }
    // A render of the current card has started and its picture has not been shown yet.
    bool isWaiting() const { return m_waiting && !m_asked; }
    // The picture of the current card's latest finished render; none before it or when it drew
    // nothing.
    std::optional<QImage> image() const {
        return m_picture.image.isNull() ? std::nullopt : std::optional(m_picture.image);
    }
    // The size in pixels of the rounded frame the picture fills now.
    QSize frameInPixels() const;
    // `image` scaled to `size` pixels with the frame's rounded corners cut out: the picture as a
    // preview paints it. Any thread.
    static QImage framed(const QImage& image, QSize size, qreal ratio);
    // A border drawn inside the frame over the picture; a width of 0 draws none.
    void setOutline(const QColor& colour, qreal width);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

  signals:
    // A render for the current card finished (with or without a picture).
    void rendered();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    struct Outline {
        QColor colour;
        qreal width = 0;
        bool operator==(const Outline&) const = default;
    };
    struct Finished {
        QImage image;
        QImage framed;  // `image` in its frame
        QImage shown;   // `framed` with `outline` drawn on: what is painted
        Outline outline;
    };
    struct Parcel;
    // Hands the finished renders of every preview to the GUI thread together.
    static ResultHandOff<Parcel>& handOff();

    // The rounded frame the picture fills, in widget coordinates.
    QRectF frame() const;
    // The outline drawn inside a frame of `size` points.
    static void drawOutline(QPainter& painter, QSizeF size, const Outline& outline);
    // `framed` with `outline` drawn on; `framed` itself without an outline. Any thread.
    static QImage outlined(const QImage& framed, const Outline& outline);
    // The outline alone on a clear frame of `size` pixels.
    QImage outlineOnly(QSize size, qreal ratio) const;
    void start(const TextCard& card, const StyleSpec& style);
    // start() with m_asked.
    void startAsked();
    // The style's part of key(), and key() from it.
    static QString styleKey(const StyleSpec& style);
    static QString key(const TextCard& card, const QString& styleKey);
    void showPicture(quint64 generation, Finished picture);
    // Keeps pictures let go of for the next render to drop on the pool. The last reference of a
    // picture returns its memory to the system, and with many threads that unmapping stalls the
    // thread doing it for longer than painting the new pictures takes.
    void release(Finished picture);

    Render m_render;
    QString m_key;
    // The card of m_key, waiting for a paint to start its render; none when its render started.
    std::optional<std::pair<TextCard, StyleSpec>> m_asked;
    // The key of the render started last.
    QString m_startedKey;
    // styleKey() of the last style shown, and what it was made from.
    QString m_styleKey;
    StyleSpec::Background m_keyedBackground;
    double m_keyedRadius = 0;
    // The latest picture, framed beside the render and again when the frame changes size; its
    // `shown` made again when the outline changes. No image before the first picture.
    Finished m_picture;
    std::vector<QImage> m_released;
    // Tells the render of the current key from superseded ones still running.
    quint64 m_generation = 0;
    // The render of m_generation has not handed its picture back.
    bool m_waiting = false;
    Outline m_outline;
    // The outline over the placeholder; made again when the frame changes size.
    QImage m_outlineImage;
};

}  // namespace mirvo::app
