#include "app/ui/ScreenshotEditorWindow.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "app/ui/ScreenshotEditorController.h"
#include "core/tests/TempDir.h"

namespace mirvo::app {
namespace {

QImage redPicture(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    return image;
}

// The red run on the middle row of `shown`, as (first x, width); width 0 when there is none.
std::pair<int, int> redRun(const QImage& shown) {
    const int y = shown.height() / 2;
    int first = -1, width = 0;
    for (int x = 0; x < shown.width(); ++x)
        if (shown.pixelColor(x, y) == QColor(Qt::red)) {
            if (first < 0) first = x;
            ++width;
        }
    return {first, width};
}

TEST(ScreenshotEditorWindow, FitsThePictureWithItsAspectAndNeverEnlargesIt) {
    const QRectF area(0, 0, 400, 300);
    const struct {
        QSizeF picture;
        QRectF expected;
    } cases[] = {
        {{100, 50}, {150, 125, 100, 50}},  // smaller: as it is, centred
        {{800, 300}, {0, 75, 400, 150}},   // wide: to the width
        {{300, 600}, {125, 0, 150, 300}},  // tall: to the height
    };
    for (const auto& c : cases) EXPECT_EQ(fittedRect(c.picture, area), c.expected);
}

TEST(ScreenshotEditorWindow, EachPictureOpensInANewWindowThatShowsItAndCopiesItAsPng) {
    ScreenshotEditorController editor;
    AppSettings settings;
    settings.fps = 30;
    // 200 by 100 pixels at 2 pixels a point: 100 by 50 points on the screen.
    editor.present(redPicture(200, 100), 2, settings);
    editor.present(redPicture(10, 10), 1, AppSettings{});
    ASSERT_EQ(editor.windows().size(), 2u);
    ScreenshotEditorWindow& window = *editor.windows()[0];

    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Screenshot"));
    EXPECT_EQ(window.size(), QSize(1040, 720));
    EXPECT_EQ(window.settings().fps, 30);
    const QRect screen = QApplication::primaryScreen()->availableGeometry();
    // Its frame, which the window manager adds, may move it by a few pixels.
    EXPECT_LE((window.geometry().center() - screen.center()).manhattanLength(), 10)
        << "centred on the pointer's screen";

    QWidget* picture = window.findChild<QWidget*>(QStringLiteral("picture"));
    ASSERT_TRUE(picture);
    const QImage shown = picture->grab().toImage();
    const auto [first, width] = redRun(shown);
    EXPECT_EQ(width, 100) << "drawn at its size in points";
    EXPECT_NEAR(first + width / 2.0, shown.width() / 2.0, 1) << "centred";
    EXPECT_NE(shown.pixelColor(2, 2), QColor(Qt::red)) << "the window around it is not";
    EXPECT_LT(qGray(window.grab().toImage().pixel(5, 5)), 60) << "dark";

    QApplication::clipboard()->clear();
    QPushButton* copy = nullptr;
    for (QPushButton* button : window.findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Copy")) copy = button;
    ASSERT_TRUE(copy);
    QTest::mouseClick(copy, Qt::LeftButton);
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->formats(), QStringList{QStringLiteral("image/png")});
    const QImage copied = QImage::fromData(data->data(QStringLiteral("image/png")), "PNG");
    EXPECT_EQ(copied.size(), QSize(200, 100)) << "at full resolution";
    EXPECT_EQ(copied.pixelColor(100, 50), QColor(Qt::red));

    // A closed window is let go of; the other stays.
    window.close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(editor.windows().size(), 1u);
    EXPECT_EQ(editor.windows()[0]->image().size(), QSize(10, 10));
}

TEST(ScreenshotEditorWindow, SavesAPngWholeOrSaysWhyNot) {
    const mirvo::testing::TempDir dir;
    ScreenshotEditorWindow window(redPicture(40, 20), 1, AppSettings{});
    const QString into = QString::fromStdString((dir.path() / "missing" / "shot.png").string());
    EXPECT_FALSE(window.saveTo(into));
    EXPECT_TRUE(window.message().startsWith(QStringLiteral("Could not save the screenshot: ")))
        << window.message().toStdString();

    const QString file = QString::fromStdString((dir.path() / "shot.png").string());
    EXPECT_TRUE(window.saveTo(file));
    EXPECT_TRUE(window.message().isEmpty()) << "a save that worked clears the last failure";
    const QImage saved(file, "PNG");
    EXPECT_EQ(saved.size(), QSize(40, 20));
    EXPECT_EQ(saved.pixelColor(0, 0), QColor(Qt::red));
}

}  // namespace
}  // namespace mirvo::app
