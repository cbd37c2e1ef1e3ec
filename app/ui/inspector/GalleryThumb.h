#pragma once
// The picture of one background gallery tile: a rounded frame showing a picture scaled to fill,
// a placeholder until the picture arrives, and a border that marks the chosen tile. The picture
// is asked for when the tile is first painted, so only tiles in view load; each load carries a
// generation, and a result of an older load never replaces a newer one. A load may bring the
// picture's face finished off the GUI thread (FaceRecipe), so the GUI thread only copies it to the
// screen. GUI thread only, but for FaceRecipe::make.
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <functional>
#include <optional>

class QPainter;

namespace mirvo::app {

class GalleryThumb : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kHeight = 52;

    void setSelected(bool selected);
    // The picture shown; none until a load has delivered one.
    const std::optional<QImage>& picture() const { return m_picture; }
    // Loads again when next painted; the picture shown stays until the new one arrives.
    void reload();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // How a picture becomes the tile's face: scaled to fill the rounded frame over an underlay,
    // at the tile's size in device pixels. A value: make() runs on any thread.
    struct FaceRecipe {
        QSize pixels;
        qreal ratio = 1;
        QColor underlay = Qt::transparent;  // shows through a picture's transparent parts
        QImage make(const QImage& picture) const;
    };

  signals:
    void pictureChanged();

  protected:
    // `selectedBorder`: the width of the chosen tile's border; `underlay`: the colour under the
    // picture.
    GalleryThumb(qreal selectedBorder, QColor underlay, QWidget* parent);

    // Starts loading the picture; the answer goes to deliver() with `generation`. `face` is the
    // tile's recipe now, for a load that finishes the face off the GUI thread.
    virtual void load(quint64 generation, const FaceRecipe& face) = 0;
    // Fills `frame` while no picture is shown.
    virtual void paintPlaceholder(QPainter& painter, const QRectF& frame) = 0;
    // Fills the frame's rounded shape with `colour`.
    static void fillFrame(QPainter& painter, const QRectF& frame, const QColor& colour);
    // Shows `picture` when `generation` is the latest load; none keeps what is shown. `face`, when
    // not null, is `picture` made by this load's recipe; one for another size is made again.
    void deliver(quint64 generation, std::optional<QImage> picture, QImage face = {});

    void paintEvent(QPaintEvent* event) override;

  private:
    FaceRecipe recipe() const;
    // Alike in all tiles of a class and size: drawn once for all.
    QPixmap placeholder(const FaceRecipe& made);
    // The picture in its frame over the underlay, at the tile's size.
    QImage face();
    QPixmap border(const FaceRecipe& made) const;
    // A transparent picture of `pixels` with `draw` run over its frame.
    static QPixmap drawn(QSize pixels, qreal ratio,
                         const std::function<void(QPainter&, const QRectF&)>& draw);

    qreal m_selectedBorder;
    QColor m_underlay;
    bool m_selected = false;
    bool m_asked = false;
    quint64 m_generation = 0;
    std::optional<QImage> m_picture;
    QImage m_face;
    qint64 m_facePicture = 0;  // the cache key of the picture m_face shows
    // placeholder() and border() as painted: looked up again only when the tile's size, its
    // pixel ratio or its selection changes.
    QPixmap m_placeholder;
    QPixmap m_border;
};

}  // namespace mirvo::app
