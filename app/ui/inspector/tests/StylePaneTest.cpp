// The Style pane and its background gallery on the offscreen platform: sliders, which tile is
// marked, choosing tiles, the user's own picture, and previews that come back out of order.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <optional>

#include <sys/stat.h>

#include "app/model/AppModel.h"
#include "app/model/system/WorkPool.h"
#include "app/model/tests/FakeClock.h"
#include "app/model/tests/ProbedModel.h"
#include "app/ui/inspector/BackgroundGallery.h"
#include "app/ui/inspector/GalleryThumb.h"
#include "app/ui/inspector/StylePane.h"
#include "app/ui/inspector/SwatchThumb.h"
#include "app/ui/inspector/WallpaperThumb.h"
#include "core/tests/ScopedEnv.h"
#include "core/tests/TempDir.h"

namespace mirvo::app {
namespace {

namespace fs = std::filesystem;
using Bg = StyleSpec::Background;

void writePicture(const QString& path, QColor colour, const char* format = "PNG") {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(path, format)) << path.toStdString();
}

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

ino_t inodeOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// Answers the desktop picture finder as feh's start-up file would name `picture`, which the test
// may change.
class GalleryDesktopSession final : public DesktopSession {
  public:
    explicit GalleryDesktopSession(std::shared_ptr<const QString> picture)
        : m_picture(std::move(picture)) {}
    QString environment(const char* name) const override {
        return qstrcmp(name, "HOME") == 0 ? QStringLiteral("/home/gallery") : QString();
    }
    std::optional<QByteArray> readFile(const QString& path) const override {
        if (m_picture->isEmpty() || path != QStringLiteral("/home/gallery/.fehbg"))
            return std::nullopt;
        return "feh --bg-fill '" + m_picture->toUtf8() + "'\n";
    }
    std::optional<QStringList> xfconfProperties(const QString&, const QString&) const override {
        return std::nullopt;
    }
    std::optional<QString> xfconfString(const QString&, const QString&) const override {
        return std::nullopt;
    }
    std::optional<QString> setting(const QString&, const QString&) const override {
        return std::nullopt;
    }

  private:
    std::shared_ptr<const QString> m_picture;
};

class StylePaneTest : public ::testing::Test {
  protected:
    StylePaneTest() {
        fs::create_directories(dir.path() / "sessions");
        model = testing::probedModel(clock, writer, dir.path(), dir.path() / "sessions", probe);
    }
    ~StylePaneTest() override {
        pane.reset();
        model.reset();
        workPool()->waitForDone();
    }

    QString at(const char* relative) const {
        return QString::fromStdString((dir.path() / relative).string());
    }
    QString settingsFolder() const { return at("data/Mirvo"); }

    // The pane over a catalogue of the pictures in "walls" and, when given, a desktop picture.
    void open(const QString& desktop = {}, std::optional<GalleryPresets> presets = std::nullopt) {
        *desktopPicture = desktop;
        catalogue = std::make_unique<WallpaperCatalog>(
            WallpaperCatalog::Roots{{at("walls")}, {}, QSize(400, 300)},
            std::make_unique<DesktopPictureFinder>(
                std::make_shared<GalleryDesktopSession>(desktopPicture), QString(), QSize(400, 300),
                [this] { return now; }));
        BackgroundGallery::Services services;
        services.catalogue = catalogue.get();
        services.pickImage = [this](QWidget*) { return picked; };
        services.presets = std::move(presets);
        pane = std::make_unique<StylePane>(model->settingsStore(), std::move(services));
        pane->resize(300, 900);
        pane->show();
    }
    BackgroundGallery& gallery() const { return *pane->gallery(); }
    QAbstractButton* tile(const QString& name) const {
        return pane->findChild<QAbstractButton*>(name);
    }
    QAbstractButton* tile(const char* name) const { return tile(QString::fromUtf8(name)); }
    // The object names of the marked tiles.
    QStringList marked() const {
        QStringList names;
        for (QAbstractButton* button : gallery().findChildren<QAbstractButton*>())
            if (button->isChecked()) names << button->objectName();
        return names;
    }
    QString firstGradient() const {
        auto* grid = pane->findChild<QWidget*>(QStringLiteral("gradientGrid"));
        auto* layout = static_cast<QGridLayout*>(grid->layout());
        return layout->itemAtPosition(0, 0)->widget()->objectName();
    }
    void chooseBackground(const std::string& id) {
        AppSettings settings = model->settingsStore().settings();
        settings.backgroundID = id;
        model->settingsStore().setSettings(settings);
    }

    mirvo::testing::TempDir dir;
    const mirvo::testing::ScopedEnv dataHome{"XDG_DATA_HOME", (dir.path() / "data").string()};
    testing::FakeClock clock;
    FileWriter writer;
    platform::FakePermissionProbe* probe = nullptr;
    std::unique_ptr<AppModel> model;
    std::shared_ptr<QString> desktopPicture = std::make_shared<QString>();
    std::chrono::steady_clock::time_point now;  // the desktop picture finder's clock
    std::unique_ptr<WallpaperCatalog> catalogue;
    std::optional<QString> picked;
    std::unique_ptr<StylePane> pane;
};

// Each slider at each end writes exactly the end of its range into its own field.
TEST_F(StylePaneTest, SlidersStoreTheirRangesEndsExactly) {
    open();
    const struct {
        const char* name;
        double AppSettings::*field;
        double min, max;
    } cases[] = {{"padding", &AppSettings::padding, 0, 0.14},
                 {"corners", &AppSettings::cornerRadius, 0, 40},
                 {"shadow", &AppSettings::shadowOpacity, 0, 1}};
    for (const auto& c : cases) {
        auto* slider = pane->findChild<SettingSlider*>(QString::fromLatin1(c.name));
        ASSERT_NE(slider, nullptr) << c.name;
        slider->setValue(slider->maximum());
        EXPECT_EQ(model->settingsStore().settings().*c.field, c.max) << c.name;
        slider->setValue(slider->minimum());
        EXPECT_EQ(model->settingsStore().settings().*c.field, c.min) << c.name;
        slider->setValue(slider->maximum() / 2);
        EXPECT_NEAR(model->settingsStore().settings().*c.field, (c.min + c.max) / 2, c.max / 500)
            << c.name;
    }
}

// Whatever sets the background, one tile at most is marked: the one of the stored id.
TEST_F(StylePaneTest, MarkFollowsTheStoredBackground) {
    writePicture(at("walls/Dune.png"), Qt::yellow);
    writePicture(at("desk.png"), Qt::blue);
    open(at("desk.png"));
    const QString dune = QStringLiteral("wallpaper:") + at("walls/Dune.png");
    EXPECT_EQ(marked(), QStringList{QStringLiteral("duos/indigo-night")});  // the default
    const std::pair<std::string, QStringList> cases[] = {
        {"royal", {QStringLiteral("duos/royal")}},
        {"pat-hex-plum", {QStringLiteral("patterns/pat-hex-plum")}},
        {"white", {QStringLiteral("solids/white")}},
        {"desktop", {QStringLiteral("wallpapers/desktop")}},
        {dune.toStdString(), {QStringLiteral("wallpapers/") + dune}},
        {"no-such-preset", {}},
    };
    for (const auto& [id, expected] : cases) {
        chooseBackground(id);
        EXPECT_EQ(marked(), expected) << id;
    }
}

// Pressing a tile stores its id, the desktop's as "desktop" rather than its picture's path, and
// leaves the user's picture in place.
TEST_F(StylePaneTest, PressingATileStoresItsId) {
    writePicture(at("walls/Dune.png"), Qt::yellow);
    writePicture(at("desk.png"), Qt::blue);
    AppSettings settings = model->settingsStore().settings();
    settings.customBackgroundPath = at("mine.png").toStdString();
    model->settingsStore().setSettings(settings);
    open(at("desk.png"));
    const QString dune = QStringLiteral("wallpaper:") + at("walls/Dune.png");
    const std::pair<QString, std::string> cases[] = {
        {QStringLiteral("solids/cream"), "cream"},
        {QStringLiteral("wallpapers/desktop"), "desktop"},
        {QStringLiteral("wallpapers/") + dune, dune.toStdString()},
        {QStringLiteral("radials/halo"), "halo"},
        {QStringLiteral("user/custom"), "custom"},
    };
    for (const auto& [name, id] : cases) {
        QAbstractButton* button = tile(name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(model->settingsStore().settings().backgroundID, id);
        EXPECT_EQ(model->settingsStore().settings().customBackgroundPath,
                  at("mine.png").toStdString());
        EXPECT_TRUE(button->isChecked());
    }
}

// The wallpaper grid, its note and the gradients' heading stand only when there is a wallpaper;
// the desktop's tile only when the desktop shows a readable picture, then first.
TEST_F(StylePaneTest, WallpaperEntriesFollowTheComputer) {
    const auto shown = [this](const char* name) {
        return pane->findChild<QWidget*>(QString::fromLatin1(name))->isVisibleTo(pane.get());
    };
    open(at("missing.png"));
    EXPECT_TRUE(gallery().wallpapers().empty());
    for (const char* name :
         {"wallpapersHeading", "wallpaperGrid", "wallpapersNote", "gradientsHeading"})
        EXPECT_FALSE(shown(name)) << name;
    EXPECT_EQ(firstGradient(), QStringLiteral("duos/indigo-night"));

    writePicture(at("walls/b.png"), Qt::red);
    writePicture(at("walls/a.jpg"), Qt::green, "JPG");
    open();
    ASSERT_EQ(gallery().wallpapers().size(), 2u);
    EXPECT_EQ(gallery().wallpapers()[0].name, QStringLiteral("a"));
    EXPECT_EQ(tile("wallpapers/desktop"), nullptr);
    for (const char* name :
         {"wallpapersHeading", "wallpaperGrid", "wallpapersNote", "gradientsHeading"})
        EXPECT_TRUE(shown(name)) << name;
    EXPECT_EQ(pane->findChild<QLabel*>(QStringLiteral("wallpapersNote"))->text(),
              QStringLiteral("Your desktop picture and the wallpapers installed on this system — "
                             "read from this computer, nothing bundled."));

    writePicture(at("desk.png"), Qt::blue);
    open(at("desk.png"));
    const auto entries = gallery().wallpapers();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0],
              (WallpaperCatalog::Wallpaper{QStringLiteral("desktop"),
                                           QStringLiteral("Your desktop"), std::nullopt}));
    ASSERT_NE(tile("wallpapers/desktop"), nullptr);
    EXPECT_EQ(tile("wallpapers/desktop")->text(), QStringLiteral("Your desktop"));
}

// The desktop's tile shows the picture the desktop has when the gallery is shown again.
TEST_F(StylePaneTest, TheDesktopTileFollowsANewDesktopPicture) {
    writePicture(at("desk.png"), Qt::blue);
    writePicture(at("other.png"), Qt::red);
    open(at("desk.png"));
    const auto shownPicture = [this] {
        QAbstractButton* desktop = tile("wallpapers/desktop");
        return desktop ? desktop->findChild<WallpaperThumb*>()->path() : std::nullopt;
    };
    EXPECT_EQ(shownPicture(), at("desk.png"));

    *desktopPicture = at("other.png");
    now += std::chrono::minutes(1);
    pane->hide();
    pane->show();
    EXPECT_EQ(shownPicture(), at("other.png"));
    chooseBackground("desktop");
    EXPECT_EQ(marked(), QStringList{QStringLiteral("wallpapers/desktop")});
}

// Counts, by object name, the paint events of the tiles it watches that reach their names: a
// preview arriving repaints only the picture above.
class GalleryPaintCounter final : public QObject {
  public:
    std::map<QString, int> painted;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint &&
            static_cast<QPaintEvent*>(event)->rect().bottom() >= GalleryThumb::kHeight)
            ++painted[watched->objectName()];
        return false;
    }
};

// A slider writes the settings at every step: the many tiles repaint only when their mark
// changes.
TEST_F(StylePaneTest, OnlyTilesWhoseMarkChangesRepaint) {
    open();
    pane->resize(300, 3000);  // every tile on screen
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pane.get()));
    GalleryPaintCounter counter;
    int watched = 0;
    for (QAbstractButton* button : gallery().findChildren<QAbstractButton*>())
        if (button->objectName().contains(QLatin1Char('/'))) {
            button->installEventFilter(&counter);
            ++watched;
        }
    ASSERT_GT(watched, 20);
    QTest::qWait(50);
    counter.painted.clear();

    AppSettings settings = model->settingsStore().settings();
    settings.cornerRadius += 1;
    model->settingsStore().setSettings(settings);
    QTest::qWait(50);
    EXPECT_TRUE(counter.painted.empty());

    // A new mark shows on the tile left and the tile chosen.
    chooseBackground("royal");
    QTest::qWait(50);
    EXPECT_TRUE(counter.painted.count(QStringLiteral("duos/indigo-night")));
    EXPECT_TRUE(counter.painted.count(QStringLiteral("duos/royal")));
}

// An id in two groups: each tile shows its own preset's preview, and only the first in catalogue
// order is marked, the preset the settings turn that id into.
TEST_F(StylePaneTest, RepeatedIdsKeepTheirPreviewsAndMarkTheFirst) {
    GalleryPresets presets;
    presets.duos = {{"dusk", "Dusk", Bg::color("#101010")}};
    presets.trios = {{"lagoon", "Lagoon", Bg::gradient({"#02AAB0", "#00CDAC", "#0E4A5C"}, 65)}};
    presets.radials = {{"lagoon", "Lagoon", Bg::radial("#0E7C86", "#03181C")}};
    open({}, presets);
    auto background = [this](const char* name) {
        return tile(name)->findChild<SwatchThumb*>()->background();
    };
    EXPECT_EQ(background("trios/lagoon"), presets.trios[0].background);
    EXPECT_EQ(background("radials/lagoon"), presets.radials[0].background);
    chooseBackground("lagoon");
    EXPECT_EQ(marked(), QStringList{QStringLiteral("trios/lagoon")});
    QTest::mouseClick(tile("radials/lagoon"), Qt::LeftButton);
    EXPECT_EQ(model->settingsStore().settings().backgroundID, "lagoon");
    EXPECT_EQ(marked(), QStringList{QStringLiteral("trios/lagoon")});
}

// "Use image…": the chosen file is copied next to the settings under "background." and its own
// extension, and chosen in one write; the custom tile then leads the gradients, marked.
TEST_F(StylePaneTest, UseImageCopiesThePictureBesideTheSettings) {
    writePicture(at("in/Photo.JPG"), Qt::red, "JPG");
    writePicture(at("in/plain"), Qt::green);
    writePicture(at("in/second.png"), Qt::blue);
    const struct {
        const char* source;
        const char* stored;
    } cases[] = {{"in/Photo.JPG", "background.JPG"},
                 {"in/plain", "background."},
                 {"in/second.png", "background.png"}};
    open();
    EXPECT_EQ(firstGradient(), QStringLiteral("duos/indigo-night"));
    for (const auto& c : cases) {
        picked = at(c.source);
        QSignalSpy writes(&model->settingsStore(), &SettingsStore::settingsChanged);
        QTest::mouseClick(pane->findChild<QAbstractButton*>(QStringLiteral("useImage")),
                          Qt::LeftButton);
        const QString stored = settingsFolder() + QLatin1Char('/') + QLatin1String(c.stored);
        EXPECT_EQ(contents(stored), contents(*picked)) << c.stored;
        EXPECT_EQ(model->settingsStore().settings().customBackgroundPath, stored.toStdString());
        EXPECT_EQ(model->settingsStore().settings().backgroundID, "custom");
        EXPECT_EQ(writes.count(), 1) << c.stored;
        EXPECT_EQ(firstGradient(), QStringLiteral("user/custom"));
        EXPECT_EQ(marked(), QStringList{QStringLiteral("user/custom")});
    }
    // Earlier pictures stay; nothing half-copied is left beside them.
    EXPECT_EQ(QDir(settingsFolder()).entryList({QStringLiteral("background*")}, QDir::Files),
              (QStringList{QStringLiteral("background."), QStringLiteral("background.JPG"),
                           QStringLiteral("background.png")}));
    // The stored copy chosen again is not copied: a copy would rename a new file over it.
    picked = settingsFolder() + QStringLiteral("/background.png");
    const QByteArray before = contents(*picked);
    const ino_t inode = inodeOf(*picked);
    ASSERT_NE(inode, ino_t{0});
    chooseBackground("royal");
    gallery().pickImage();
    EXPECT_EQ(inodeOf(*picked), inode);
    EXPECT_EQ(contents(*picked), before);
    EXPECT_EQ(model->settingsStore().settings().customBackgroundPath, picked->toStdString());
    EXPECT_EQ(model->settingsStore().settings().backgroundID, "custom");
    // Cancelled: nothing changes.
    const AppSettings settled = model->settingsStore().settings();
    picked.reset();
    gallery().pickImage();
    EXPECT_EQ(model->settingsStore().settings(), settled);
}

// A copy that fails leaves the settings and the stored picture as they were.
TEST_F(StylePaneTest, FailedCopyChangesNothing) {
    writePicture(at("in/a.png"), Qt::red);
    open();
    picked = at("in/a.png");
    gallery().pickImage();
    const QString stored = settingsFolder() + QStringLiteral("/background.png");
    const QByteArray kept = contents(stored);
    ASSERT_FALSE(kept.isEmpty());
    chooseBackground("royal");
    const AppSettings before = model->settingsStore().settings();

    EXPECT_FALSE(gallery().useImage(at("in/gone.png")));  // the file went away
    EXPECT_EQ(model->settingsStore().settings(), before);
    EXPECT_EQ(contents(stored), kept);
    EXPECT_EQ(QDir(settingsFolder())
                  .entryList(QDir::Files | QDir::Hidden)
                  .filter(QStringLiteral("background")),
              QStringList{QStringLiteral("background.png")});

    // The settings folder cannot be written: a file stands where it should be. The settings
    // written above land first, or their writer would put the folder back as it goes.
    writer.flush();
    fs::remove_all(dir.path() / "data" / "Mirvo");
    QFile blocker(settingsFolder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(gallery().useImage(at("in/a.png")));
    EXPECT_EQ(model->settingsStore().settings(), before);
}

// Previews render off the GUI thread and may finish out of order: the one of the latest
// background stays, whatever comes back after it.
TEST(SwatchThumb, AnOlderPreviewNeverReplacesANewerOne) {
    std::map<std::string, std::promise<void>> gates;
    gates["#FF0000"];
    gates["#0000FF"];
    std::map<std::string, std::shared_future<void>> opened;
    for (auto& [hex, gate] : gates) opened[hex] = gate.get_future().share();
    QThreadPool pool;
    pool.setMaxThreadCount(2);
    SwatchThumb::Services services;
    services.pool = &pool;
    std::atomic<int> renders = 0;
    services.render = [&opened, &renders](const Bg& background, int width, int height) {
        ++renders;
        const std::string hex = std::get<Bg::Color>(background.value).hex;
        opened.at(hex).wait();
        QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(QString::fromStdString(hex)));
        return image;
    };
    SwatchThumb thumb(Bg::color("#FF0000"), services);
    thumb.resize(80, GalleryThumb::kHeight);
    thumb.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&thumb));
    thumb.repaint();  // in view: the red preview starts
    thumb.setBackground(Bg::color("#0000FF"));
    thumb.repaint();  // the blue one starts while red is still rendering
    QSignalSpy arrived(&thumb, &GalleryThumb::pictureChanged);

    gates["#0000FF"].set_value();
    ASSERT_TRUE(arrived.wait(20'000));
    gates["#FF0000"].set_value();
    ASSERT_TRUE(pool.waitForDone(20'000));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();

    EXPECT_EQ(renders, 2);
    EXPECT_EQ(arrived.count(), 1);
    ASSERT_TRUE(thumb.picture());
    EXPECT_EQ(thumb.picture()->pixelColor(5, 5), QColor(Qt::blue));
}

// A preview's face is made for the size the tile has when it asks; shown at another size, the
// picture fills the tile's new frame, its corners still rounded.
TEST(SwatchThumb, APreviewFillsTheTileWhateverItsSizeWhenShown) {
    QThreadPool pool;
    SwatchThumb::Services services;
    services.pool = &pool;
    services.render = [](const Bg&, int width, int height) {
        QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::blue);
        return image;
    };
    SwatchThumb thumb(Bg::color("#0000FF"), services);
    thumb.resize(80, GalleryThumb::kHeight);
    thumb.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&thumb));
    QSignalSpy arrived(&thumb, &GalleryThumb::pictureChanged);
    thumb.repaint();
    ASSERT_TRUE(arrived.wait(20'000));

    for (const int width : {80, 120}) {
        SCOPED_TRACE(width);
        thumb.resize(width, GalleryThumb::kHeight);
        const QImage shown = thumb.grab().toImage().scaled(thumb.size());
        EXPECT_EQ(shown.pixelColor(width / 2, GalleryThumb::kHeight / 2), QColor(Qt::blue));
        EXPECT_EQ(shown.pixelColor(width - 6, GalleryThumb::kHeight / 2), QColor(Qt::blue));
        EXPECT_NE(shown.pixelColor(0, 0), QColor(Qt::blue));
    }
}

}  // namespace
}  // namespace mirvo::app
