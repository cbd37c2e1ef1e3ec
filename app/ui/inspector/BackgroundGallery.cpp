#include "app/ui/inspector/BackgroundGallery.h"

#include <QAbstractButton>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <utility>

#include "app/model/settings/SettingsStore.h"
#include "app/ui/inspector/MusicChip.h"
#include "app/ui/inspector/WallpaperThumb.h"
#include "app/ui/kit/PaneForm.h"
#include "app/ui/kit/Theme.h"

namespace mirvo::app {

namespace {

// The pane's column keeps 12 pixels at each side already: 16 in all.
constexpr int kSide = 4;
constexpr int kItemSpacing = 8;
constexpr int kGridSpacing = 10;
constexpr int kNameSpacing = 4;
constexpr int kHeadingGap = 6;
constexpr int kBottom = 16;

std::optional<QString> chooseImageFile(QWidget* parent) {
    QStringList globs;
    for (const QByteArray& format : QImageReader::supportedImageFormats()) {
        const QString suffix = QString::fromLatin1(format);
        // Name filters match letter case on Linux: "PHOTO.JPG" is an image too.
        globs << QStringLiteral("*.") + suffix.toLower() << QStringLiteral("*.") + suffix.toUpper();
    }
    globs.removeDuplicates();
    QFileDialog dialog(parent, QStringLiteral("Use Image"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(QStringLiteral("Images (%1)").arg(globs.join(QLatin1Char(' '))));
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().first();
}

}  // namespace

GalleryPresets GalleryPresets::builtIn() {
    return {BackgroundCatalog::duos(),     BackgroundCatalog::trios(),
            BackgroundCatalog::meshes(),   BackgroundCatalog::radials(),
            BackgroundCatalog::patterns(), BackgroundCatalog::solids()};
}

// One selectable tile: the preview above its name. Checked is the chosen tile (screen readers
// announce it); only the gallery sets it, after the settings say so.
class GalleryTile final : public QAbstractButton {
  public:
    GalleryTile(QString id, const QString& name, GalleryThumb* thumb, QWidget* parent)
        : QAbstractButton(parent), m_id(std::move(id)), m_thumb(thumb) {
        setText(name);
        setAccessibleName(name);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setFont(theme::caption2Font(font()));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_thumb->setParent(this);
    }

    const QString& id() const { return m_id; }
    GalleryThumb* thumb() const { return m_thumb; }
    void setChosen(bool chosen) {
        // Every change of the settings marks every tile: only a changed mark repaints.
        if (chosen == isChecked()) return;
        setChecked(chosen);
        m_thumb->setSelected(chosen);
        update();
    }

    QSize sizeHint() const override {
        return {m_thumb->sizeHint().width(),
                GalleryThumb::kHeight + kNameSpacing + fontMetrics().height()};
    }
    QSize minimumSizeHint() const override {
        return {m_thumb->minimumSizeHint().width(), sizeHint().height()};
    }

  protected:
    // A press chooses; the mark changes only when the settings do.
    void nextCheckState() override {}

    void resizeEvent(QResizeEvent* event) override {
        QAbstractButton::resizeEvent(event);
        m_thumb->setGeometry(0, 0, width(), GalleryThumb::kHeight);
        m_shownName = fontMetrics().elidedText(text(), Qt::ElideRight, width());
    }

    void paintEvent(QPaintEvent* event) override {
        const QRect name(0, GalleryThumb::kHeight + kNameSpacing, width(), fontMetrics().height());
        // A preview arriving repaints the tile under its picture's rounded corners: the name,
        // laid out again by every drawText, is left alone then.
        if (!event->rect().intersects(name)) return;
        QPainter painter(this);
        painter.setPen(isChecked() || hasFocus() ? Qt::white : theme::secondaryText());
        painter.drawText(name, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine,
                         m_shownName);
    }

  private:
    QString m_id;
    GalleryThumb* m_thumb;
    QString m_shownName;  // the name shortened to the tile's width
};

BackgroundGallery::BackgroundGallery(SettingsStore& settings, QWidget* parent)
    : BackgroundGallery(settings, Services{}, parent) {}

BackgroundGallery::BackgroundGallery(SettingsStore& settings, Services services, QWidget* parent)
    : QWidget(parent), m_settings(settings), m_services(std::move(services)) {
    setObjectName(QStringLiteral("BackgroundGallery"));
    if (!m_services.pickImage) m_services.pickImage = chooseImageFile;
    if (!m_services.catalogue) m_services.catalogue = &WallpaperCatalog::shared();
    // The tiles keep what they show: the presets are not kept.
    const GalleryPresets presets =
        std::exchange(m_services.presets, std::nullopt).value_or(GalleryPresets::builtIn());
    m_binder = new SettingsBinder(m_settings, this);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(kItemSpacing);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(kSide, 0, kSide, 0);
    header->addWidget(theme::plainLabel(QStringLiteral("Background"),
                                        theme::pixelFont(font(), 13, QFont::DemiBold), Qt::white,
                                        this));
    header->addStretch(1);
    auto* useImage =
        new MusicChip(QStringLiteral("Use image…"), IconSet::Symbol::photo, false, this);
    useImage->setObjectName(QStringLiteral("useImage"));
    // A little over the label's whole-pixel width: its drawn width has fractions, and the chip
    // shortens a label that does not fit.
    useImage->setFixedSize(useImage->sizeHint() + QSize(4, 0));
    useImage->setToolTip(QStringLiteral("Put the recording on a picture of your own"));
    connect(useImage, &QAbstractButton::clicked, this, &BackgroundGallery::pickImage);
    header->addWidget(useImage);
    outer->addLayout(header);
    // The header stays while the tiles scroll under it, in a view of their own.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("galleryScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    theme::thinScrollBar(*scroll->verticalScrollBar());
    scroll->viewport()->setAutoFillBackground(false);
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("galleryTiles"));
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, kBottom);
    column->setSpacing(kItemSpacing);
    scroll->setWidget(list);
    list->setAutoFillBackground(false);
    outer->addWidget(scroll, 1);

    m_wallpapersHeading = heading(QStringLiteral("Wallpapers"), 0);
    m_wallpapersHeading->setObjectName(QStringLiteral("wallpapersHeading"));
    m_wallpaperGrid = grid("wallpaperGrid");
    m_wallpapersNote = theme::plainLabel(
        QStringLiteral("Your desktop picture and the wallpapers installed on this system — read "
                       "from this computer, nothing bundled."),
        theme::captionFont(font()), theme::tertiaryText(), this);
    m_wallpapersNote->setObjectName(QStringLiteral("wallpapersNote"));
    m_wallpapersNote->setWordWrap(true);
    m_wallpapersNote->setContentsMargins(kSide, 0, kSide, 0);
    m_gradientsHeading = heading(QStringLiteral("Gradients"), kHeadingGap);
    m_gradientsHeading->setObjectName(QStringLiteral("gradientsHeading"));
    m_gradientGrid = grid("gradientGrid");
    for (QWidget* item : {static_cast<QWidget*>(m_wallpapersHeading), m_wallpaperGrid.widget,
                          static_cast<QWidget*>(m_wallpapersNote),
                          static_cast<QWidget*>(m_gradientsHeading), m_gradientGrid.widget})
        column->addWidget(item);
    for (const auto* group : {&presets.duos, &presets.trios, &presets.meshes, &presets.radials})
        for (const BackgroundPreset& preset : *group) {
            const char* name = group == &presets.duos     ? "duos"
                               : group == &presets.trios  ? "trios"
                               : group == &presets.meshes ? "meshes"
                                                          : "radials";
            m_presetTiles.push_back(presetTile(name, preset, m_gradientGrid.widget));
        }
    m_gradientCount = m_presetTiles.size();
    placeGradients();

    column->addWidget(heading(QStringLiteral("Patterns"), kHeadingGap));
    const Grid patterns = grid("patternGrid");
    column->addWidget(patterns.widget);
    addPresets(patterns, "patterns", presets.patterns, m_presetTiles);
    column->addWidget(heading(QStringLiteral("Solids"), kHeadingGap));
    const Grid solids = grid("solidGrid");
    column->addWidget(solids.widget);
    addPresets(solids, "solids", presets.solids, m_presetTiles);
    column->addStretch(1);

    showWallpapers();
    m_binder->follow([this](const AppSettings& settings) {
        showCustom(settings);
        showSelection(settings);
    });
}

BackgroundGallery::~BackgroundGallery() = default;

QLabel* BackgroundGallery::heading(const QString& text, int extraSpaceAbove) {
    QLabel* label = theme::plainLabel(text, theme::pixelFont(font(), 11, QFont::DemiBold),
                                      theme::secondaryText(), this);
    label->setContentsMargins(kSide, extraSpaceAbove, kSide, 0);
    return label;
}

BackgroundGallery::Grid BackgroundGallery::grid(const char* name) {
    Grid made;
    made.widget = new QWidget(this);
    made.widget->setObjectName(QLatin1String(name));
    made.layout = new QGridLayout(made.widget);
    made.layout->setContentsMargins(kSide, 0, kSide, 0);
    made.layout->setHorizontalSpacing(kGridSpacing);
    made.layout->setVerticalSpacing(kGridSpacing);
    for (int c = 0; c < kColumns; ++c) made.layout->setColumnStretch(c, 1);
    return made;
}

GalleryTile* BackgroundGallery::presetTile(const char* group, const BackgroundPreset& preset,
                                           QWidget* parent) {
    const QString id = QString::fromStdString(preset.id);
    auto* tile = new GalleryTile(id, QString::fromStdString(preset.name),
                                 new SwatchThumb(preset.background, m_services.thumbs), parent);
    // Group and id: an id may stand in two groups, each tile with its own preview.
    tile->setObjectName(QLatin1String(group) + QLatin1Char('/') + id);
    connect(tile, &QAbstractButton::clicked, this, [this, id] { choose(id); });
    return tile;
}

void BackgroundGallery::addPresets(Grid grid, const char* group,
                                   const std::vector<BackgroundPreset>& presets,
                                   std::vector<GalleryTile*>& tiles) {
    for (std::size_t i = 0; i < presets.size(); ++i) {
        GalleryTile* tile = presetTile(group, presets[i], grid.widget);
        grid.layout->addWidget(tile, int(i) / kColumns, int(i) % kColumns);
        tiles.push_back(tile);
    }
}

std::vector<WallpaperCatalog::Wallpaper> BackgroundGallery::wallpapers() const {
    return wallpapers(m_services.catalogue->desktopImageURL());
}

std::vector<WallpaperCatalog::Wallpaper> BackgroundGallery::wallpapers(
    const std::optional<QString>& desktop) const {
    std::vector<WallpaperCatalog::Wallpaper> entries = m_services.catalogue->system();
    if (desktop)
        entries.insert(entries.begin(),
                       {QStringLiteral("desktop"), QStringLiteral("Your desktop"), std::nullopt});
    return entries;
}

void BackgroundGallery::showWallpapers() {
    std::optional<QString> desktop = m_services.catalogue->desktopImageURL();
    std::vector<WallpaperCatalog::Wallpaper> entries = wallpapers(desktop);
    // The desktop's entry is the same whatever picture it shows: its path tells a new picture.
    if (entries == m_shownWallpapers && desktop == m_shownDesktop && !m_wallpaperTiles.empty())
        return;
    for (GalleryTile* tile : m_wallpaperTiles) delete tile;
    m_wallpaperTiles.clear();
    m_shownWallpapers = std::move(entries);
    m_shownDesktop = std::move(desktop);
    for (std::size_t i = 0; i < m_shownWallpapers.size(); ++i) {
        const WallpaperCatalog::Wallpaper& entry = m_shownWallpapers[i];
        const std::optional<QString>& path = entry.path ? entry.path : m_shownDesktop;
        auto* tile =
            new GalleryTile(entry.id, entry.name, new WallpaperThumb(path, *m_services.catalogue),
                            m_wallpaperGrid.widget);
        tile->setObjectName(QStringLiteral("wallpapers/") + entry.id);
        connect(tile, &QAbstractButton::clicked, this, [this, id = entry.id] { choose(id); });
        m_wallpaperGrid.layout->addWidget(tile, int(i) / kColumns, int(i) % kColumns);
        m_wallpaperTiles.push_back(tile);
    }
    // Without wallpapers the gradients stand first, under no heading.
    const bool shown = !m_shownWallpapers.empty();
    for (QWidget* item :
         {static_cast<QWidget*>(m_wallpapersHeading), m_wallpaperGrid.widget,
          static_cast<QWidget*>(m_wallpapersNote), static_cast<QWidget*>(m_gradientsHeading)})
        item->setVisible(shown);
    showSelection(m_settings.settings());
}

void BackgroundGallery::showCustom(const AppSettings& settings) {
    const auto& path = settings.customBackgroundPath;
    if (!path) {
        if (!m_custom) return;
        delete m_custom;
        m_custom = nullptr;
        placeGradients();
        return;
    }
    StyleSpec::Background background = StyleSpec::Background::image(*path);
    if (m_custom) {
        static_cast<SwatchThumb*>(m_custom->thumb())->setBackground(std::move(background));
        return;
    }
    m_custom = new GalleryTile(QStringLiteral("custom"), QStringLiteral("Custom"),
                               new SwatchThumb(std::move(background), m_services.thumbs),
                               m_gradientGrid.widget);
    m_custom->setObjectName(QStringLiteral("user/custom"));
    connect(m_custom, &QAbstractButton::clicked, this,
            [this] { choose(QStringLiteral("custom")); });
    placeGradients();
}

void BackgroundGallery::placeGradients() {
    std::vector<GalleryTile*> tiles;
    if (m_custom) tiles.push_back(m_custom);
    tiles.insert(tiles.end(), m_presetTiles.begin(),
                 m_presetTiles.begin() + std::ptrdiff_t(m_gradientCount));
    for (GalleryTile* tile : tiles) m_gradientGrid.layout->removeWidget(tile);
    for (std::size_t i = 0; i < tiles.size(); ++i)
        m_gradientGrid.layout->addWidget(tiles[i], int(i) / kColumns, int(i) % kColumns);
}

void BackgroundGallery::showSelection(const AppSettings& settings) {
    const QString chosen = QString::fromStdString(settings.backgroundID);
    // An id in two groups chooses its first preset in catalogue order, as the settings read it:
    // only that tile is marked.
    bool marked = false;
    auto mark = [&](GalleryTile* tile) {
        const bool on = !marked && tile->id() == chosen;
        marked = marked || on;
        tile->setChosen(on);
    };
    for (GalleryTile* tile : m_wallpaperTiles) mark(tile);
    if (m_custom) mark(m_custom);
    for (GalleryTile* tile : m_presetTiles) mark(tile);
}

void BackgroundGallery::choose(const QString& id) {
    m_binder->write([&](AppSettings& s) { s.backgroundID = id.toStdString(); });
}

void BackgroundGallery::pickImage() {
    if (const std::optional<QString> source = m_services.pickImage(this)) useImage(*source);
}

bool BackgroundGallery::useImage(const QString& source) {
    if (!m_settings.useBackgroundImage(QFile::encodeName(source).toStdString())) return false;
    // The same path may hold a new picture now.
    if (m_custom) m_custom->thumb()->reload();
    return true;
}

void BackgroundGallery::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    showWallpapers();
}

}  // namespace mirvo::app
