#include "app/ui/screenshot/ScreenshotEditorWindow.h"

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <functional>
#include <memory>

#include "app/model/render/DesktopShare.h"
#include "app/screenshot/ShotEditor.h"
#include "app/ui/kit/Theme.h"
#include "app/ui/screenshot/LooksBar.h"
#include "app/ui/screenshot/ScreenshotEditorController.h"
#include "app/ui/screenshot/ShotCanvas.h"
#include "core/tests/ScopedEnv.h"
#include "core/tests/TempDir.h"

namespace mirvo::app {
namespace {

using Kind = Annotation::Kind;

QImage redPicture(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    return image;
}

// Settings whose look is no frame at all, so that pictures come out as they go in.
AppSettings bareSettings() {
    return AppSettings{};
}

void showActive(QWidget& window) {
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

// What the share menu asked of the desktop.
struct EditorShareDesk final : DesktopShare {
    void showInFolder(const std::filesystem::path&) override {}
    void copyFile(const std::filesystem::path&) override {}
    void openWithDefaultApplication(const std::filesystem::path& file) override {
        opened.push_back(file);
    }
    bool canEmail() const override { return mail; }
    void email(const std::filesystem::path& file) override { mailed.push_back(file); }
    bool mail = false;
    std::vector<std::filesystem::path> opened, mailed;
};

// Root writes into read-only folders; this drops that power from the calling thread for a while.
class WithoutFileOverride {
  public:
    WithoutFileOverride() {
        m_header.version = _LINUX_CAPABILITY_VERSION_3;
        m_ok = ::syscall(SYS_capget, &m_header, m_saved) == 0;
        if (!m_ok) return;
        __user_cap_data_struct lowered[2] = {m_saved[0], m_saved[1]};
        for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
            lowered[cap / 32].effective &= ~(1u << (cap % 32));
        m_ok = ::syscall(SYS_capset, &m_header, lowered) == 0;
    }
    ~WithoutFileOverride() {
        if (m_ok) ::syscall(SYS_capset, &m_header, m_saved);
    }
    bool ok() const { return m_ok; }

  private:
    __user_cap_header_struct m_header{};
    __user_cap_data_struct m_saved[2]{};
    bool m_ok = false;
};

TEST(ScreenshotEditorWindow, OpensCentredWithItsRowsAndFreesAClosedEditor) {
    ScreenshotEditorController editor;
    AppSettings settings;
    settings.fps = 30;
    editor.present(redPicture(200, 100), 2, settings);
    editor.present(redPicture(10, 10), 1, AppSettings{});
    ASSERT_EQ(editor.windows().size(), 2u);
    QPointer<ScreenshotEditorWindow> window = editor.windows()[0];

    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Screenshot"));
    EXPECT_EQ(window->size(), QSize(1040, 720));
    EXPECT_EQ(window->minimumSize(), QSize(900, 600));
    EXPECT_EQ(window->settings().fps, 30);
    const QRect screen = QApplication::primaryScreen()->availableGeometry();
    EXPECT_LE((window->geometry().center() - screen.center()).manhattanLength(), 10);
    EXPECT_LT(qGray(window->grab().toImage().pixel(5, 5)), 60) << "dark";
    EXPECT_EQ(window->editor().state().style.padding, AppSettings{}.padding)
        << "the first look follows the settings";

    // The tool strip in order, each with its tooltip.
    QStringList strip;
    for (const EditorTool& tool : EditorTool::allCases()) {
        auto* button = window->findChild<QToolButton*>(QStringLiteral("tool-") + tool.id());
        ASSERT_TRUE(button) << tool.id().toStdString();
        EXPECT_EQ(button->toolTip(), tool.help());
        strip << tool.id();
    }
    EXPECT_TRUE(window->findChild<QToolButton*>(QStringLiteral("tool-arrow"))->isChecked());
    const auto tip = [&](const char* name) {
        return window->findChild<QWidget*>(QString::fromLatin1(name))->toolTip();
    };
    EXPECT_EQ(tip("undo"), QStringLiteral("Undo  Ctrl+Z"));
    EXPECT_EQ(tip("redo"), QStringLiteral("Redo  Ctrl+Shift+Z"));
    EXPECT_EQ(tip("delete"), QStringLiteral("Delete the selected mark  Backspace"));
    EXPECT_FALSE(window->findChild<QWidget*>(QStringLiteral("undo"))->isEnabled());
    EXPECT_FALSE(window->findChild<QWidget*>(QStringLiteral("uncrop"))->isVisible());
    EXPECT_FALSE(window->findChild<QWidget*>(QStringLiteral("textRow"))->isVisible());

    // A closed editor is let go of, window, picture and history; the other stays.
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull()) << "freed";
    ASSERT_EQ(editor.windows().size(), 1u);
    EXPECT_EQ(editor.windows()[0]->editor().base().size(), QSize(10, 10));
}

TEST(ScreenshotEditorWindow, KeysPickToolsAndRunCommandsExceptWhileTyping) {
    ScreenshotEditorWindow window(redPicture(400, 300), 1, bareSettings());
    showActive(window);
    ShotEditor& editor = window.editor();
    const struct {
        Qt::Key key;
        EditorTool tool;
    } letters[] = {{Qt::Key_V, EditorTool::select()},
                   {Qt::Key_A, EditorTool::draw(Kind::arrow)},
                   {Qt::Key_L, EditorTool::draw(Kind::line)},
                   {Qt::Key_R, EditorTool::draw(Kind::box)},
                   {Qt::Key_O, EditorTool::draw(Kind::ellipse)},
                   {Qt::Key_H, EditorTool::draw(Kind::highlight)},
                   {Qt::Key_P, EditorTool::draw(Kind::pen)},
                   {Qt::Key_B, EditorTool::draw(Kind::blur)},
                   {Qt::Key_S, EditorTool::draw(Kind::spotlight)},
                   {Qt::Key_N, EditorTool::draw(Kind::badge)},
                   {Qt::Key_T, EditorTool::draw(Kind::text)},
                   {Qt::Key_C, EditorTool::crop()}};
    for (const auto& l : letters) {
        QTest::keyClick(&window, l.key);
        EXPECT_EQ(editor.state().tool, l.tool) << QKeySequence(l.key).toString().toStdString();
    }

    // Draw a box with the mouse, then undo and redo it by key.
    auto* canvas = window.findChild<ShotCanvas*>();
    ASSERT_TRUE(canvas);
    QTest::keyClick(&window, Qt::Key_R);
    const CanvasMap map = canvas->canvasMap();
    const QPoint from = map.toCanvas({50, 50}).toPoint(), to = map.toCanvas({200, 150}).toPoint();
    QTest::mousePress(canvas, Qt::LeftButton, {}, from);
    QTest::mouseMove(canvas, to);
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, to);
    ASSERT_EQ(editor.state().doc.annotations.size(), 1u);
    QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(editor.state().doc.annotations.empty());
    QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(editor.state().doc.annotations.size(), 1u);
    QTest::keyClick(&window, Qt::Key_V);
    QTest::mouseClick(canvas, Qt::LeftButton, {}, map.toCanvas({100, 100}).toPoint());
    ASSERT_TRUE(editor.state().selectedID);
    QTest::keyClick(&window, Qt::Key_Backspace);
    EXPECT_TRUE(editor.state().doc.annotations.empty());

    // The text tool opens the entry row with the focus in its field: letters are text there.
    QTest::keyClick(&window, Qt::Key_T);
    QTest::mouseClick(canvas, Qt::LeftButton, {}, map.toCanvas({100, 100}).toPoint());
    auto* field = window.findChild<QLineEdit*>(QStringLiteral("textField"));
    ASSERT_TRUE(field);
    EXPECT_TRUE(window.findChild<QWidget*>(QStringLiteral("textRow"))->isVisible());
    EXPECT_TRUE(field->hasFocus());
    QTest::keyClicks(field, QStringLiteral("vrc"));
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(editor.state().tool, EditorTool::draw(Kind::text)) << "letters picked no tool";
    EXPECT_TRUE(editor.state().pendingText) << "Escape in the field leaves the entry open";
    EXPECT_EQ(editor.state().textInput, QStringLiteral("vr"));
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_EQ(editor.state().doc.annotations.size(), 1u);
    EXPECT_EQ(editor.state().doc.annotations[0].text, QStringLiteral("vr"));
    EXPECT_FALSE(window.findChild<QWidget*>(QStringLiteral("textRow"))->isVisible());

    // Esc in stages: the tool, then the window.
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_EQ(editor.state().tool, EditorTool::select());
    EXPECT_TRUE(window.isVisible());
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
}

TEST(ScreenshotEditorWindow, CopiesOnlyThePngOfTheFullResolutionFramedPicture) {
    ScreenshotEditorWindow window(redPicture(3200, 2000), 2, AppSettings{});
    ASSERT_EQ(window.editor().displayFactor(), 0.5);
    QApplication::clipboard()->clear();
    auto* copy = window.findChild<QPushButton*>(QStringLiteral("copy"));
    ASSERT_TRUE(copy);
    QTest::mouseClick(copy, Qt::LeftButton);
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->formats(), QStringList{QStringLiteral("image/png")});
    const QImage copied = QImage::fromData(data->data(QStringLiteral("image/png")), "PNG");
    const QImage finished = window.editor().flattened();
    EXPECT_EQ(copied.size(), finished.size());
    EXPECT_GE(copied.width(), 3200) << "the full resolution, not the display copy";
    EXPECT_EQ(copied.pixelColor(copied.width() / 2, copied.height() / 2), QColor(Qt::red));
    EXPECT_EQ(window.editor().state().savedNote, QStringLiteral("Copied"));
    EXPECT_EQ(window.findChild<QWidget*>(QStringLiteral("note"))->property("text").toString(),
              QStringLiteral("Copied"));
}

// The save dialog is a window of its own: it wears the application's dark colours, not the
// desktop's.
TEST(ScreenshotEditorWindow, TheSaveDialogWearsTheApplicationsColours) {
    ScreenshotEditorWindow window(redPicture(40, 20), 1, AppSettings{});
    window.save();
    auto* dialog = window.findChild<QFileDialog*>(QStringLiteral("saveDialog"));
    ASSERT_TRUE(dialog);
    const QPalette dark = theme::darkPalette(QPalette());
    for (const QPalette::ColorRole role : {QPalette::Window, QPalette::WindowText, QPalette::Base,
                                           QPalette::Button, QPalette::ButtonText})
        EXPECT_EQ(dialog->palette().color(role), dark.color(role)) << int(role);
    dialog->reject();
}

TEST(ScreenshotEditorWindow, AFailedSaveKeepsTheOldFileAndTheNote) {
    const mirvo::testing::TempDir dir;
    ScreenshotEditorWindow window(redPicture(40, 20), 1, AppSettings{});
    const QString file = QString::fromStdString((dir.path() / "shot.png").string());
    ASSERT_TRUE(window.saveTo(file));
    EXPECT_EQ(window.editor().state().savedNote, QStringLiteral("Saved"));
    EXPECT_EQ(QImage(file, "PNG").size(), window.editor().flattened().size());

    window.copy();
    QFile old(file);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old picture");
    old.close();
    ::chmod(dir.path().c_str(), 0555);
    {
        WithoutFileOverride asUser;
        if (!asUser.ok()) GTEST_SKIP() << "cannot give up root's file powers here";
        EXPECT_FALSE(window.saveTo(file));
    }
    ::chmod(dir.path().c_str(), 0755);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old picture"));
    EXPECT_EQ(window.editor().state().savedNote, QStringLiteral("Copied"));
}

TEST(ScreenshotEditorWindow, TheShareMenuIsMadeWhenItOpensWithTheMailerOnlyWhenThere) {
    EditorShareDesk desk;
    ScreenshotEditorWindow window(redPicture(40, 20), 1, AppSettings{}, &desk);
    showActive(window);
    auto* share = window.findChild<QToolButton*>(QStringLiteral("share"));
    ASSERT_TRUE(share);
    const auto titles = [](QMenu* menu) {
        QStringList list;
        for (QAction* action : menu->actions()) list << action->text();
        return list;
    };
    QMenu* plain = window.shareMenu(*share);
    EXPECT_EQ(titles(plain), QStringList{QStringLiteral("Open With Default Application")});
    plain->close();
    desk.mail = true;
    QMenu* menu = window.shareMenu(*share);
    ASSERT_EQ(titles(menu), (QStringList{QStringLiteral("Open With Default Application"),
                                         QStringLiteral("Email…")}));
    menu->actions()[0]->trigger();
    menu->actions()[1]->trigger();
    ASSERT_EQ(desk.opened.size(), 1u);
    ASSERT_EQ(desk.mailed.size(), 1u);
    const QString opened = QString::fromStdString(desk.opened[0].string());
    EXPECT_TRUE(opened.endsWith(QStringLiteral(".png")) &&
                opened.contains(QStringLiteral("/Mirvo ")))
        << opened.toStdString();
    EXPECT_EQ(QImage(opened, "PNG").size(), window.editor().flattened().size());
    menu->close();

    std::unique_ptr<QMimeData> dragged(window.dragData());
    EXPECT_EQ(dragged->formats(),
              (QStringList{QStringLiteral("image/png"), QStringLiteral("text/uri-list")}));
}

// Files handed on by the share menu and by a drag live in the user's cache, not in the window:
// a mail client reads its attachment after the editor has closed, and two shares of one minute
// are two files.
TEST(ScreenshotEditorWindow, SharedFilesOutliveTheWindowAndDoNotOverwriteEachOther) {
    const mirvo::testing::TempDir cache;
    const mirvo::testing::ScopedEnv cacheHome("XDG_CACHE_HOME", cache.path().string());
    EditorShareDesk desk;
    desk.mail = true;
    QStringList files;
    QSize finished;
    {
        auto window =
            std::make_unique<ScreenshotEditorWindow>(redPicture(40, 20), 1, AppSettings{}, &desk);
        showActive(*window);
        auto* share = window->findChild<QToolButton*>(QStringLiteral("share"));
        ASSERT_TRUE(share);
        QMenu* menu = window->shareMenu(*share);
        menu->actions()[0]->trigger();
        menu->actions()[1]->trigger();
        menu->close();
        std::unique_ptr<QMimeData> dragged(window->dragData());
        ASSERT_EQ(dragged->urls().size(), 1);
        files << dragged->urls()[0].toLocalFile();
        finished = window->editor().flattened().size();
        window->close();
    }
    ASSERT_EQ(desk.opened.size(), 1u);
    ASSERT_EQ(desk.mailed.size(), 1u);
    files << QString::fromStdString(desk.opened[0].string())
          << QString::fromStdString(desk.mailed[0].string());
    const QString root = QString::fromStdString((cache.path() / "Mirvo" / "Shared").string());
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        EXPECT_TRUE(file.startsWith(root + QLatin1Char('/')));
        EXPECT_EQ(QImage(file, "PNG").size(), finished) << "readable after the window went";
        EXPECT_TRUE(QFileInfo(file).fileName().startsWith(QStringLiteral("Mirvo ")));
    }
    EXPECT_EQ(QSet<QString>(files.begin(), files.end()).size(), 3) << "three shares, three files";
}

// A picture whose blur cannot be pixelated leaves the editor nowhere: saving, copying, sharing
// and dragging say so in an alert and write nothing.
TEST(ScreenshotEditorWindow, AFailedPixelationIsAnErrorAndWritesNoFile) {
    const mirvo::testing::TempDir dir;
    const mirvo::testing::ScopedEnv cacheHome("XDG_CACHE_HOME", (dir.path() / "cache").string());
    EditorShareDesk desk;
    ScreenshotEditorWindow window(redPicture(400, 300), 1, AppSettings{}, &desk);
    showActive(window);
    ShotEditor& editor = window.editor();
    editor.setPixelator([](const QImage&, const QRect&, QSize, QImage&) { return false; });
    const CanvasMap map = window.findChild<ShotCanvas*>()->canvasMap();
    editor.selectTool(EditorTool::draw(Kind::blur));
    for (const QPointF to : {QPointF(50, 50), QPointF(300, 200)})
        editor.dragChanged(map.toCanvas({50, 50}), map.toCanvas(to), map);
    editor.dragEnded(map.toCanvas({50, 50}), map.toCanvas({300, 200}), map);
    ASSERT_EQ(editor.state().doc.annotations.size(), 1u);
    QApplication::clipboard()->clear();

    const QString file = QString::fromStdString((dir.path() / "shot.png").string());
    auto* share = window.findChild<QToolButton*>(QStringLiteral("share"));
    ASSERT_TRUE(share);
    const struct {
        const char* name;
        std::function<void()> act;
    } outputs[] = {
        {"save", [&] { EXPECT_FALSE(window.saveTo(file)); }},
        {"copy", [&] { window.copy(); }},
        {"share",
         [&] {
             QMenu* menu = window.shareMenu(*share);
             menu->actions()[0]->trigger();
             menu->close();
         }},
    };
    for (const auto& output : outputs) {
        SCOPED_TRACE(output.name);
        output.act();
        auto* alert = window.findChild<QMessageBox*>(
            QString::fromLatin1(ScreenshotEditorWindow::kOutputError));
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->text(), ScreenshotEditorWindow::outputErrorText());
        alert->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(window.findChild<QMessageBox*>(
            QString::fromLatin1(ScreenshotEditorWindow::kOutputError)));
    }
    EXPECT_FALSE(QFile::exists(file));
    const QMimeData* clipboard = QApplication::clipboard()->mimeData();
    EXPECT_TRUE(!clipboard || !clipboard->hasFormat(QStringLiteral("image/png")));
    EXPECT_TRUE(desk.opened.empty());
    EXPECT_FALSE(editor.state().savedNote);
    std::unique_ptr<QMimeData> dragged(window.dragData());
    EXPECT_TRUE(dragged->urls().isEmpty());
    EXPECT_TRUE(dragged->data(QStringLiteral("image/png")).isEmpty());
    EXPECT_TRUE(QDir(QString::fromStdString((dir.path() / "cache" / "Mirvo" / "Shared").string()))
                    .entryList(QDir::AllEntries | QDir::NoDotAndDotDot)
                    .isEmpty());
}

// A scrolling capture: light rows with a dark band every 1000 rows, its number of thousands
// told by its width, so that what the canvas shows says where in the picture it is.
QImage tallPicture(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(240, 240, 240));
    QPainter painter(&image);
    for (int k = 0; k * 1000 < height; ++k)
        painter.fillRect(0, k * 1000, 100 + 50 * k, 40, QColor(20, 40, 160));
    return image;
}

void wheel(QWidget& widget, QPointF at, QPoint angle, Qt::KeyboardModifiers modifiers = {}) {
    QWheelEvent event(at, widget.mapToGlobal(at), QPoint(), angle, Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&widget, &event);
}

TEST(ScreenshotEditorWindow, ATallCaptureIsShownAtItsWidthToScrollAndZoom) {
    ScreenshotEditorWindow window(tallPicture(1600, 20000), 1, bareSettings());
    showActive(window);
    ShotEditor& editor = window.editor();
    auto* canvas = window.findChild<ShotCanvas*>();
    ASSERT_TRUE(canvas);
    const QSizeF room = QSizeF(canvas->size()) - QSizeF(24, 24);
    const CanvasMap fitted = canvas->canvasMap();
    EXPECT_NEAR(fitted.fit.width(), room.width(), 1e-6) << "fitted to the width";
    EXPECT_GT(fitted.fit.height(), room.height());
    auto* down = canvas->findChild<QScrollBar*>();
    ASSERT_TRUE(down);
    EXPECT_TRUE(canvas->findChildren<QScrollBar*>().back()->isVisible()) << "a bar to scroll by";

    // The wheel scrolls down; what the canvas shows and where the pointer draws follow.
    const QPointF middle = QRectF(canvas->rect()).center();
    for (int i = 0; i < 40; ++i) wheel(*canvas, middle, {0, -120});
    const CanvasMap scrolled = canvas->canvasMap();
    EXPECT_GT(canvas->view().scroll.y(), 0);
    const double top = scrolled.toRaw({middle.x(), 0}).y();
    EXPECT_GT(top, 1000);
    const int band = int(std::ceil(top / 1000)) * 1000;  // the first band wholly in view
    const QPoint onBand = scrolled.toCanvas({50, band + 20.0}).toPoint();
    ASSERT_LT(onBand.y(), canvas->height());
    const QImage shown = canvas->grab().toImage();
    EXPECT_LT(qGray(shown.pixel(onBand)), 90) << "the band at row " << band << " is in view";
    EXPECT_GT(qGray(shown.pixel(onBand - QPoint(0, int(40 * scrolled.shownScale())))), 200);

    const QPoint from = scrolled.toCanvas({300, band + 200.0}).toPoint();
    const QPoint to = scrolled.toCanvas({600, band + 300.0}).toPoint();
    QTest::mousePress(canvas, Qt::LeftButton, {}, from);
    QTest::mouseMove(canvas, to);
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, to);
    ASSERT_EQ(editor.state().doc.annotations.size(), 1u);
    const Annotation& arrow = editor.state().doc.annotations[0];
    EXPECT_LT(QLineF(arrow.start, QPointF(300, band + 200)).length(), 2);
    EXPECT_LT(QLineF(arrow.end, QPointF(600, band + 300)).length(), 2);

    // Ctrl+wheel zooms about the pointer; the keys zoom and Ctrl+0 fits again.
    const QPointF pixel = scrolled.toRaw(to);
    wheel(*canvas, to, {0, 120}, Qt::ControlModifier);
    const CanvasMap zoomed = canvas->canvasMap();
    EXPECT_NEAR(zoomed.shownScale(), scrolled.shownScale() * 1.25, 1e-9);
    EXPECT_LT(QLineF(zoomed.toRaw(to), pixel).length(), 1);
    QTest::keyClick(&window, Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(canvas->view(), CanvasView{});
    EXPECT_EQ(canvas->canvasMap().fit, fitted.fit);
    QTest::keyClick(&window, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_LT(canvas->canvasMap().shownScale(), fitted.shownScale());
    QTest::keyClick(&window, Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_NEAR(canvas->canvasMap().shownScale(), fitted.shownScale(), 1e-9);
}

// The canvas as it shows once the look's frame, made on the work pool, has come.
QImage framedCanvas(ShotEditor& editor, ShotCanvas& canvas) {
    QImage shown = canvas.grab().toImage();
    while (editor.framing()) {
        QSignalSpy framed(&editor, &ShotEditor::previewChanged);
        if (!framed.wait(30'000)) {
            ADD_FAILURE() << "the frame never came";
            break;
        }
        shown = canvas.grab().toImage();
    }
    return shown.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The share of the canvas's pixels that differ from the whole preview drawn into its place.
double unlikeTheWholePreview(ShotEditor& editor, ShotCanvas& canvas, const QImage& shown) {
    QImage whole(canvas.size(), QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&whole);
        painter.fillRect(whole.rect(), QColor::fromRgbF(0.07f, 0.07f, 0.09f));
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(canvas.canvasMap().fit, editor.preview());
    }
    if (shown.size() != whole.size()) return 1;
    int differing = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb p = shown.pixel(x, y), q = whole.pixel(x, y);
            if (std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                          std::abs(qBlue(p) - qBlue(q))}) > 32)
                ++differing;
        }
    return double(differing) / (double(shown.width()) * shown.height());
}

// A screen-sized capture is fitted whole and drawn as the whole preview scaled into its place.
TEST(ScreenshotEditorWindow, AScreenSizedCaptureLooksAsItDid) {
    QImage desktop = tallPicture(2400, 1500);
    ScreenshotEditorWindow window(desktop, 2, AppSettings{});
    showActive(window);
    ShotEditor& editor = window.editor();
    auto* canvas = window.findChild<ShotCanvas*>();
    const CanvasMap map = canvas->canvasMap();
    const QPointF a = map.toCanvas({300, 300}), b = map.toCanvas({1500, 900});
    editor.selectTool(EditorTool::draw(Kind::arrow));
    editor.dragChanged(a, a, map);
    editor.dragChanged(a, b, map);
    editor.dragEnded(a, b, map);
    EXPECT_EQ(map.fit, CanvasMap::fitRect(QSizeF(canvas->size()), map.beautifiedSize()));
    for (QScrollBar* bar : canvas->findChildren<QScrollBar*>()) EXPECT_FALSE(bar->isVisible());
    EXPECT_LE(unlikeTheWholePreview(editor, *canvas, framedCanvas(editor, *canvas)), 0.002);
}

// A look chosen from the bar: the window goes on at once, and the canvas shows the new look once
// its frame has come; of two looks chosen before it comes, the second.
TEST(ScreenshotEditorWindow, ALookChosenIsShownOnceItsFrameComes) {
    ScreenshotEditorWindow window(tallPicture(2400, 1500), 2, AppSettings{});
    showActive(window);
    ShotEditor& editor = window.editor();
    auto* canvas = window.findChild<ShotCanvas*>();
    const QImage first = framedCanvas(editor, *canvas);
    auto* bar = window.findChild<LooksBar*>();
    auto* other = bar->findChild<QAbstractButton*>(QStringLiteral("paper"));
    auto* third = bar->findChild<QAbstractButton*>(QStringLiteral("indigo"));
    ASSERT_TRUE(other && third);
    other->click();
    EXPECT_EQ(editor.state().presetID, other->objectName());
    canvas->grab();
    EXPECT_TRUE(editor.framing()) << "the frame is made off the window's thread";
    third->click();
    EXPECT_EQ(editor.state().presetID, third->objectName());
    const QImage shown = framedCanvas(editor, *canvas);
    EXPECT_EQ(editor.state().presetID, third->objectName());
    // This look's border puts the picture between whole pixels, where the whole preview drawn
    // stretched was resampled twice at its edges: those may differ, nothing else.
    EXPECT_LE(unlikeTheWholePreview(editor, *canvas, shown), 0.005);
    EXPECT_GT(unlikeTheWholePreview(editor, *canvas, first), 0.01) << "the look has changed";
}

// Under a display, MIRVO_EDITOR_SHOTS=<folder> saves how the editor looks with marks (a label
// put down at the picture's corner among them), a selection and the text row, with its style
// popover open, and on a tall scrolling capture, for a person to judge.
TEST(ScreenshotEditorWindow, SavesHowItLooksWhenAsked) {
    const QString folder = qEnvironmentVariable("MIRVO_EDITOR_SHOTS");
    if (folder.isEmpty()) GTEST_SKIP() << "MIRVO_EDITOR_SHOTS names no folder for the pictures";
    QImage desktop(2400, 1500, QImage::Format_RGB32);
    desktop.fill(QColor(236, 239, 244));
    {
        QPainter painter(&desktop);
        painter.fillRect(0, 0, 2400, 90, QColor(52, 58, 72));
        painter.fillRect(0, 90, 420, 1410, QColor(222, 226, 234));
        for (int i = 0; i < 8; ++i)
            painter.fillRect(520, 200 + i * 150, 1500 - i * 90, 60, QColor(120, 140 + i * 10, 210));
    }
    ScreenshotEditorWindow window(desktop, 2, AppSettings{});
    showActive(window);
    ShotEditor& editor = window.editor();
    const CanvasMap map = window.findChild<ShotCanvas*>()->canvasMap();
    const auto drag = [&](EditorTool tool, QPointF a, QPointF b) {
        editor.selectTool(tool);
        editor.dragChanged(map.toCanvas(a), map.toCanvas(a), map);
        editor.dragChanged(map.toCanvas(a), map.toCanvas(b), map);
        editor.dragEnded(map.toCanvas(a), map.toCanvas(b), map);
    };
    drag(EditorTool::draw(Kind::arrow), {700, 1100}, {1300, 700});
    drag(EditorTool::draw(Kind::box), {500, 180}, {2050, 300});
    drag(EditorTool::draw(Kind::badge), {450, 230}, {450, 230});
    // A label put down at the right edge: it moves in until its lettering fits.
    drag(EditorTool::draw(Kind::text), {2380, 1460}, {2380, 1460});
    editor.setTextInput(QStringLiteral("Kept inside"));
    editor.commitText();
    drag(EditorTool::draw(Kind::text), {1400, 1200}, {1400, 1200});
    editor.setTextInput(QStringLiteral("Look here"));
    drag(EditorTool::select(), {1000, 900}, {1000, 900});
    framedCanvas(editor, *window.findChild<ShotCanvas*>());
    QTest::qWait(300);
    QScreen* screen = window.screen();
    EXPECT_TRUE(screen->grabWindow(0).save(folder + QStringLiteral("/editor.png")));
    window.findChild<QAbstractButton*>(QStringLiteral("styleButton"))->click();
    QTest::qWait(300);
    EXPECT_TRUE(screen->grabWindow(0).save(folder + QStringLiteral("/editor-style.png")));

    // A scrolling capture of a long page, scrolled down a little, with a mark in view.
    QImage page(1600, 20000, QImage::Format_RGB32);
    page.fill(QColor(250, 250, 252));
    {
        QPainter painter(&page);
        for (int y = 60, i = 0; y < 20000; y += 34, ++i) {
            if (i % 12 == 0) {
                painter.fillRect(120, y, 700, 22, QColor(40, 44, 56));
                painter.drawText(900, y + 16, QStringLiteral("Section %1").arg(i / 12));
            } else {
                painter.fillRect(120, y + 4, 1100 + (i * 37) % 300, 12, QColor(150, 156, 170));
            }
        }
    }
    ScreenshotEditorWindow tall(page, 1, AppSettings{});
    showActive(tall);
    // As it shows while its frame is being made.
    EXPECT_TRUE(tall.grab().save(folder + QStringLiteral("/editor-tall-framing.png")));
    auto* canvas = tall.findChild<ShotCanvas*>();
    for (int i = 0; i < 6; ++i) {
        QWheelEvent wheel(QPointF(300, 300), canvas->mapToGlobal(QPointF(300, 300)), QPoint(),
                          QPoint(0, -120), Qt::NoButton, {}, Qt::NoScrollPhase, false);
        QApplication::sendEvent(canvas, &wheel);
    }
    const CanvasMap tallMap = canvas->canvasMap();
    const QPointF from = tallMap.toRaw({200, 200}), to = tallMap.toRaw({600, 400});
    tall.editor().dragChanged(tallMap.toCanvas(from), tallMap.toCanvas(from), tallMap);
    tall.editor().dragChanged(tallMap.toCanvas(from), tallMap.toCanvas(to), tallMap);
    tall.editor().dragEnded(tallMap.toCanvas(from), tallMap.toCanvas(to), tallMap);
    framedCanvas(tall.editor(), *canvas);
    QTest::qWait(300);
    EXPECT_TRUE(tall.grab().save(folder + QStringLiteral("/editor-tall.png")));
}

}  // namespace
}  // namespace mirvo::app
