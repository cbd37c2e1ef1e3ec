#pragma once
// The background gallery of the Style pane: the wallpapers of this computer and its desktop
// picture, the built-in gradients, patterns and solid colours, and a picture of the user's own,
// as tiles in grids of three columns. Choosing a tile writes its id into the settings' background;
// the marks follow the settings whoever changes them. Previews render only for tiles in view, off
// the GUI thread. GUI thread only.
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "app/model/settings/WallpaperCatalog.h"
#include "app/ui/inspector/SwatchThumb.h"
#include "core/BackgroundCatalog.h"

class QAbstractButton;
class QGridLayout;
class QLabel;

namespace mirvo::app {

class GalleryTile;
class SettingsBinder;
class SettingsStore;

// The presets the gallery shows, each group in display order.
struct GalleryPresets {
    std::vector<BackgroundPreset> duos, trios, meshes, radials, patterns, solids;
    // BackgroundCatalog's groups.
    static GalleryPresets builtIn();
};

class BackgroundGallery final : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kColumns = 3;

    struct Services {
        // Asks for an image file; none when the user cancels. Null: an open panel of the
        // formats Qt reads.
        std::function<std::optional<QString>(QWidget* parent)> pickImage;
        // Null: this computer's catalogue. Outlives the gallery.
        WallpaperCatalog* catalogue = nullptr;
        SwatchThumb::Services thumbs;
        // None: the built-in catalogue. Read once, as the gallery is made.
        std::optional<GalleryPresets> presets;
    };

    explicit BackgroundGallery(SettingsStore& settings, QWidget* parent = nullptr);
    BackgroundGallery(SettingsStore& settings, Services services, QWidget* parent = nullptr);
    ~BackgroundGallery() override;

    // The wallpaper tiles' entries: "Your desktop" (id "desktop", no path) first when the desktop
    // shows a readable picture, then the catalogue's wallpapers.
    std::vector<WallpaperCatalog::Wallpaper> wallpapers() const;
    // Asks for an image and, unless the user cancels, stores it as useImage does.
    void pickImage();
    // Stores and chooses `source` through SettingsStore::useBackgroundImage, then shows the stored
    // picture anew. False when the copy failed.
    bool useImage(const QString& source);

  protected:
    // The desktop picture may have changed while the gallery was hidden.
    void showEvent(QShowEvent* event) override;

  private:
    struct Grid {
        QWidget* widget = nullptr;
        QGridLayout* layout = nullptr;
    };

    QLabel* heading(const QString& text, int extraSpaceAbove);
    Grid grid(const char* name);
    GalleryTile* presetTile(const char* group, const BackgroundPreset& preset, QWidget* parent);
    void addPresets(Grid grid, const char* group, const std::vector<BackgroundPreset>& presets,
                    std::vector<GalleryTile*>& tiles);
    // The entries when the desktop shows `desktop`.
    std::vector<WallpaperCatalog::Wallpaper> wallpapers(
        const std::optional<QString>& desktop) const;
    // Makes the wallpaper tiles anew when the entries or the desktop's picture changed.
    void showWallpapers();
    void showCustom(const AppSettings& settings);
    void placeGradients();
    void showSelection(const AppSettings& settings);
    void choose(const QString& id);

    SettingsStore& m_settings;
    Services m_services;
    SettingsBinder* m_binder = nullptr;

    QLabel* m_wallpapersHeading = nullptr;
    Grid m_wallpaperGrid;
    QLabel* m_wallpapersNote = nullptr;
    QLabel* m_gradientsHeading = nullptr;
    Grid m_gradientGrid;
    std::vector<WallpaperCatalog::Wallpaper> m_shownWallpapers;
    std::optional<QString> m_shownDesktop;  // the picture the desktop's tile shows
    std::vector<GalleryTile*> m_wallpaperTiles;
    GalleryTile* m_custom = nullptr;
    // Every preset tile in catalogue order: duos, trios, meshes, radials, patterns, solids.
    std::vector<GalleryTile*> m_presetTiles;
    std::size_t m_gradientCount = 0;  // the first m_presetTiles, in the gradient grid
};

}  // namespace mirvo::app
