#pragma once
// The picture of one background gallery tile: a rounded frame showing a picture scaled to fill,
// a placeholder until the picture arrives, and a border that marks the chosen tile. The picture
// is asked for when the tile is first painted, so only tiles in view load; each load carries a
// generation, and a result of an older load never replaces a newer one. GUI thread only.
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

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    // The picture shown; none until a load has delivered one.
    const std::optional<QImage>& picture() const { return m_picture; }
    // Loads again when next painted; the picture shown stays until the new one arrives.
    void reload();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  signals:
    void pictureChanged();

  protected:
    // `selectedBorder`: the width of the chosen tile's border.
    GalleryThumb(qreal selectedBorder, QWidget* parent);

    // Starts loading the picture; the answer goes to deliver() with `generation`.
    virtual void load(quint64 generation) = 0;
    // Fills `frame` where no picture is shown yet (also under a picture with transparency).
    virtual void paintPlaceholder(QPainter& painter, const QRectF& frame, bool covered) = 0;
    // Fills the frame's rounded shape with `colour`.
    static void fillFrame(QPainter& painter, const QRectF& frame, const QColor& colour);
    // Shows `picture` when `generation` is the latest load; none keeps what is shown.
    void deliver(quint64 generation, std::optional<QImage> picture);

    void paintEvent(QPaintEvent* event) override;

  private:
    void repaintSoon();
    // The placeholder with the picture over it, at the tile's size.
    QPixmap face();
    QPixmap border() const;
    // A transparent picture of `pixels` with `draw` run over its frame.
    static QPixmap drawn(QSize pixels, qreal ratio,
                         const std::function<void(QPainter&, const QRectF&)>& draw);

    qreal m_selectedBorder;
    bool m_selected = false;
    bool m_asked = false;
    quint64 m_generation = 0;
    std::optional<QImage> m_picture;
    QPixmap m_face;
    qint64 m_facePicture = 0;  // the cache key of the picture m_face shows
};

}  // namespace mirvo::app
