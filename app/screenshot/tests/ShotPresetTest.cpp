// The looks: the hand-made table, the shadow each catalogue background gets, the groups, and the
// wallpaper looks of a catalogue on folders made by the test.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "app/model/settings/WallpaperCatalog.h"
#include "app/screenshot/ShotPreset.h"

using namespace mirvo;
using namespace mirvo::app;

namespace {

using Background = StyleSpec::Background;

TEST(ShotPreset, HandMadeLooks) {
    const std::vector<ShotPreset> expected{
        {"midnight",
         "Midnight",
         {Background::linearGradient("#20242E", "#0B0D12"), 0.07, 22, 0.55, false}},
        {"paper",
         "Paper",
         {Background::linearGradient("#F7F8FA", "#E8EAF0"), 0.06, 16, 0.3, false}},
        {"indigo",
         "Indigo",
         {Background::gradient({"#3B3486", "#6C63FF", "#22D3EE"}, 24), 0.085, 24, 0.5, false}},
        {"sunset",
         "Sunset",
         {Background::gradient({"#F97316", "#EF4444", "#8B5CF6"}, 30), 0.085, 24, 0.5, false}},
        {"meadow",
         "Meadow",
         {Background::gradient({"#059669", "#34D399", "#A7F3D0"}, 18), 0.08, 22, 0.45, false}},
        {"docs", "Docs", {Background::color("#FFFFFF"), 0.035, 8, 0.18, false}},
        {"bare", "Bare", {Background::color("#000000"), 0, 0, 0, true}},
    };
    const auto& looks = ShotPreset::all();
    ASSERT_EQ(looks.size(), expected.size());
    for (size_t i = 0; i < looks.size(); ++i) {
        SCOPED_TRACE(expected[i].id.toStdString());
        EXPECT_EQ(looks[i].id, expected[i].id);
        EXPECT_EQ(looks[i].name, expected[i].name);
        EXPECT_EQ(looks[i].style, expected[i].style);
    }
}

// Light backgrounds (luminance above 0.7 of their main colour) get the lighter shadow; an image
// counts as dark.
TEST(ShotPreset, CatalogueShadowFollowsTheBackgroundsLightness) {
    struct Case {
        Background background;
        double shadow;
    };
    const std::vector<Case> cases{
        {Background::color("#FFFFFF"), 0.3},
        {Background::color("#B3B3B3"), 0.3},  // 0.702
        {Background::color("#B2B2B2"), 0.5},  // 0.698
        {Background::linearGradient("#F0F0F0", "#000000"), 0.3},
        {Background::linearGradient("#000000", "#FFFFFF"), 0.5},
        {Background::gradient({"#FAFAFA", "#000000"}, 10), 0.3},
        {Background::gradient({}, 10), 0.5},
        {Background::radial("#FFFFFF", "#000000"), 0.3},
        {Background::blobs("#111111", {"#FFFFFF"}), 0.5},
        {Background::pattern("dots", "#000000", "#FFFFFF", 1), 0.3},
        {Background::image("/any/white.png"), 0.5},
    };
    std::vector<BackgroundPreset> presets;
    for (size_t i = 0; i < cases.size(); ++i)
        presets.push_back({"p" + std::to_string(i), "P" + std::to_string(i), cases[i].background});
    const auto looks = ShotPreset::catalogue(presets);
    ASSERT_EQ(looks.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(looks[i].id, QString("bg-p%1").arg(i));
        EXPECT_EQ(looks[i].name, QString("P%1").arg(i));
        EXPECT_EQ(looks[i].style,
                  (ShotStyle{cases[i].background, 0.075, 20, cases[i].shadow, false}));
    }
}

TEST(ShotPreset, GroupsInMenuOrder) {
    const auto& groups = ShotPreset::groups();
    std::vector<QString> names;
    for (const auto& [name, looks] : groups) names.push_back(name);
    EXPECT_EQ(names, (std::vector<QString>{"Looks", "Gradients", "Mesh", "Patterns", "Solids",
                                           "Wallpapers"}));
    EXPECT_EQ(groups[0].second.size(), 7u);
    EXPECT_EQ(groups[1].second.size(), 12u + 8u);
    EXPECT_EQ(groups[2].second.size(), 8u + 16u);
    EXPECT_EQ(groups[3].second.size(), 10u);
    EXPECT_EQ(groups[4].second.size(), 8u);
    EXPECT_EQ(groups[1].second.front().id,
              QString::fromStdString("bg-" + BackgroundCatalog::duos().front().id));
    EXPECT_EQ(groups[1].second[12].id,
              QString::fromStdString("bg-" + BackgroundCatalog::trios().front().id));
    EXPECT_EQ(groups[2].second[8].id,
              QString::fromStdString("bg-" + BackgroundCatalog::radials().front().id));
    EXPECT_EQ(&ShotPreset::groups(), &groups);  // built once
}

// Reads nothing of the session but the feh file the test writes.
class ShotPresetDesktopSession final : public DesktopSession {
  public:
    explicit ShotPresetDesktopSession(QString home) : m_home(std::move(home)) {}
    QString environment(const char* name) const override {
        return qstrcmp(name, "HOME") == 0 ? m_home : QString();
    }
    std::optional<QByteArray> readFile(const QString& path) const override {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
        return file.readAll();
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
    QString m_home;
};

TEST(ShotPreset, WallpaperLooksStartWithTheDesktopWhenItReads) {
    QTemporaryDir dir;
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QDir().mkpath(dir.filePath("bg"));
    ASSERT_TRUE(image.save(dir.filePath("bg/b.png")));
    ASSERT_TRUE(image.save(dir.filePath("bg/a.png")));
    ASSERT_TRUE(image.save(dir.filePath("mine.png")));
    auto catalogWithFeh = [&](const QByteArray& fehbg) {
        QFile file(dir.filePath(".fehbg"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(fehbg);
        file.close();
        return std::make_unique<WallpaperCatalog>(
            WallpaperCatalog::Roots{{dir.filePath("bg")}, {}, QSize(400, 300)},
            std::make_unique<DesktopPictureFinder>(
                std::make_shared<ShotPresetDesktopSession>(dir.path()), QString(),
                QSize(400, 300)));
    };
    const ShotStyle framed{Background::image(""), 0.08, 22, 0.55, false};
    auto withImage = [&framed](const QString& path) {
        ShotStyle style = framed;
        style.background = Background::image(path.toStdString());
        return style;
    };

    auto catalog =
        catalogWithFeh("feh --bg-fill '" + QFile::encodeName(dir.filePath("mine.png")) + "'");
    const auto looks = ShotPreset::wallpapers(*catalog);
    ASSERT_EQ(looks.size(), 3u);
    EXPECT_EQ(looks[0].id, "wp-desktop");
    EXPECT_EQ(looks[0].name, "Your desktop");
    EXPECT_EQ(looks[0].style, withImage(dir.filePath("mine.png")));
    EXPECT_EQ(looks[1].id, "wallpaper:" + dir.filePath("bg/a.png"));
    EXPECT_EQ(looks[1].name, "a");
    EXPECT_EQ(looks[1].style, withImage(dir.filePath("bg/a.png")));
    EXPECT_EQ(looks[2].name, "b");

    catalog = catalogWithFeh("feh --bg-fill '" + QFile::encodeName(dir.filePath("gone.png")) + "'");
    const auto withoutDesktop = ShotPreset::wallpapers(*catalog);
    ASSERT_EQ(withoutDesktop.size(), 2u);
    EXPECT_EQ(withoutDesktop[0].name, "a");
}

}  // namespace
