#include "app/preview/PreviewBackgrounds.h"

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

#include "core/tests/TempDir.h"

namespace mirvo::app {
namespace {

namespace fs = std::filesystem;
using Background = StyleSpec::Background;

// A background is drawn again exactly when what it looks like may differ: another background,
// another canvas size, or its picture's file changed; asked again as it was, the kept one serves.
TEST(PreviewBackgrounds, DrawsAgainOnlyWhenTheBackgroundCanvasOrPictureFileChanges) {
    mirvo::testing::TempDir dir;
    const fs::path picture = dir.path() / "picture.png";
    const fs::path missing = dir.path() / "missing.png";
    QImage(8, 8, QImage::Format_RGB32).save(QString::fromStdString(picture.string()), "PNG");

    std::vector<QSize> draws;
    PreviewBackgrounds backgrounds([&](const Background&, int w, int h) {
        draws.emplace_back(w, h);
        return QImage(w, h, QImage::Format_ARGB32_Premultiplied);
    });
    const struct {
        const char* what;
        Background background;
        QSize canvas;
        bool touch;  // the picture's file rewritten first
        bool drawn;
    } steps[] = {
        {"first", Background::color("#112233"), {1280, 720}, false, true},
        {"the same again", Background::color("#112233"), {1280, 720}, false, false},
        {"another colour", Background::color("#445566"), {1280, 720}, false, true},
        {"another canvas", Background::color("#445566"), {404, 720}, false, true},
        {"a picture", Background::image(picture.string()), {404, 720}, false, true},
        {"the picture again", Background::image(picture.string()), {404, 720}, false, false},
        {"its file rewritten", Background::image(picture.string()), {404, 720}, true, true},
        {"a missing picture", Background::image(missing.string()), {404, 720}, false, true},
        {"still missing", Background::image(missing.string()), {404, 720}, false, false},
        {"an empty canvas", Background::image(missing.string()), {0, 0}, false, true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.touch)
            fs::last_write_time(picture, fs::last_write_time(picture) + std::chrono::seconds(2));
        const std::size_t before = draws.size();
        const QImage image = backgrounds.image(step.background, step.canvas);
        EXPECT_EQ(draws.size(), before + (step.drawn ? 1 : 0));
        const QSize expected(std::max(step.canvas.width(), 1), std::max(step.canvas.height(), 1));
        EXPECT_EQ(image.size(), expected);
    }
}

}  // namespace
}  // namespace mirvo::app
