#include "app/ui/inspector/WallpaperThumb.h"

#include <QPainter>

#include "app/model/settings/WallpaperCatalog.h"
#include "app/ui/kit/IconSet.h"
#include "app/ui/kit/Theme.h"

namespace mirvo::app {

namespace {

constexpr int kSymbol = 18;

}  // namespace

WallpaperThumb::WallpaperThumb(std::optional<QString> path, WallpaperCatalog& catalogue,
                               QWidget* parent)
    : GalleryThumb(2, theme::white(0.06), parent),
      m_path(std::move(path)),
      m_catalogue(catalogue) {}

void WallpaperThumb::load(quint64 generation, const FaceRecipe& face) {
    if (!m_path) return;
    m_catalogue.thumbnail(
        *m_path, kMaxPixels, this, [face](const QImage& image) { return face.make(image); },
        [this, generation](std::optional<QImage> image, QImage made) {
            deliver(generation, std::move(image), std::move(made));
        });
}

void WallpaperThumb::paintPlaceholder(QPainter& painter, const QRectF& frame) {
    fillFrame(painter, frame, theme::white(0.06));
    const QRectF symbol(frame.center() - QPointF(kSymbol / 2.0, kSymbol / 2.0),
                        QSizeF(kSymbol, kSymbol));
    painter.drawPixmap(
        symbol.toRect(),
        IconSet::pixmap(IconSet::Symbol::photo, QSize(kSymbol, kSymbol),
                        painter.device()->devicePixelRatioF(), theme::tertiaryText()));
}

}  // namespace mirvo::app
