#pragma once
// A gallery tile's preview of an image file, through the wallpaper catalogue's thumbnails (at
// most 220 pixels, decoded off the GUI thread and kept, its face finished there too); a faint frame
// with the "photo" symbol until it arrives or when the file cannot be read. GUI thread only.
#include <QString>
#include <optional>

#include "app/ui/inspector/GalleryThumb.h"

namespace mirvo::app {

class WallpaperCatalog;

class WallpaperThumb final : public GalleryThumb {
    Q_OBJECT

  public:
    static constexpr int kMaxPixels = 220;

    // No path: the placeholder only. `catalogue` outlives the tile.
    WallpaperThumb(std::optional<QString> path, WallpaperCatalog& catalogue,
                   QWidget* parent = nullptr);

    const std::optional<QString>& path() const { return m_path; }

  protected:
    void load(quint64 generation, const FaceRecipe& face) override;
    void paintPlaceholder(QPainter& painter, const QRectF& frame) override;

  private:
    std::optional<QString> m_path;
    WallpaperCatalog& m_catalogue;
};

}  // namespace mirvo::app
