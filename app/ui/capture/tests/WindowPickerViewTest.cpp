// The window picker sheet on a list fed by a fake source: the grid's geometry, what the cards
// show, the one report of each way the sheet ends, and the presenter's use of that report.
#include <gtest/gtest.h>
#include <QScrollBar>
#include <QTest>
#include <QThreadPool>
#include <map>

#include "app/model/recording/WindowList.h"
#include "app/model/system/WorkPool.h"
#include "app/model/tests/FakeClock.h"
#include "app/model/tests/ProbedModel.h"
#include "app/ui/capture/WindowGrid.h"
#include "app/ui/capture/WindowPickerView.h"
#include "app/ui/kit/GlowButton.h"
#include "app/ui/main/SheetPresenter.h"
#include "core/tests/ScopedEnv.h"
#include "core/tests/TempDir.h"

namespace mirvo::app {
namespace {

namespace fs = std::filesystem;

// Three windows of other applications: a titled one, an untitled one and one whose grab fails.
class PickerTestSource final : public WindowSource {
  public:
    platform::ClientWindows windows() override {
        platform::ClientWindows list{.currentDesktop = 0};
        list.windows.push_back(
            {.id = 11, .netWmName = "Notes", .wmClass = "Editor", .bounds = {0, 0, 1000, 600}});
        list.windows.push_back({.id = 12, .wmClass = "Terminal", .bounds = {0, 0, 640, 480}});
        list.windows.push_back({.id = 13, .netWmName = "Gone", .bounds = {0, 0, 800, 600}});
        return list;
    }
    void viewPicture(std::uint32_t id, const std::function<void(const QImage&)>& use) override {
        if (id == 13) throw std::runtime_error("window 0xd does not exist");
        QImage image(id == 11 ? QSize(1000, 600) : QSize(640, 480), QImage::Format_RGB32);
        image.fill(id == 11 ? Qt::red : Qt::blue);
        use(image);
    }
};

WindowSourceFactory pickerTestSource() {
    return [] { return std::make_unique<PickerTestSource>(); };
}

bool spinUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 500 && !done(); ++i) QTest::qWait(10);
    return done();
}

// Waits until every window the source lists has been grabbed (the failing one never is).
bool settled(const WindowGrid& grid) {
    const auto& w = grid.windows();
    return w.size() == 3 && !w[0].thumbnail.isNull() && !w[1].thumbnail.isNull();
}

QPoint cardCentre(WindowGrid& grid, int index) {
    return grid.geometry().card(index).center() - QPoint(0, grid.verticalScrollBar()->value());
}

TEST(WindowGridGeometry, ColumnsAtLeast180WideFillTheRow) {
    struct Case {
        int width, columns;
    };
    // The grid is padded 4 on each side; columns are 14 apart.
    const Case cases[] = {{188, 1}, {381, 1}, {382, 2},  {575, 2},
                          {576, 3}, {600, 3}, {1000, 5}, {50, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        const WindowGridGeometry g{c.width, 160};
        ASSERT_EQ(g.columns(), c.columns);
        const QRect first = g.card(0), last = g.card(c.columns - 1);
        EXPECT_EQ(first.left(), 4);
        EXPECT_EQ(last.right(), std::max(c.width - 5, first.right()));
        if (c.columns > 1) {
            EXPECT_GE(first.width(), 180);
        }
        for (int i = 1; i < c.columns; ++i) EXPECT_EQ(g.card(i).left() - g.card(i - 1).right(), 15);
        // The next row starts 14 below.
        EXPECT_EQ(g.card(c.columns).top(), 4 + 160 + 14);
        EXPECT_EQ(g.contentHeight(c.columns + 1), 4 + 2 * 160 + 14 + 4);
        EXPECT_EQ(g.cardAt(g.card(c.columns).center(), c.columns + 1), c.columns);
        EXPECT_EQ(g.cardAt(g.card(c.columns).center(), c.columns), -1);
        EXPECT_EQ(g.cardAt({2, 2}, c.columns), -1);
    }
}

TEST(WindowPickerView, ShowsEachWindowsCardWithItsThumbnailOrThePlaceholder) {
    std::vector<std::optional<std::uint32_t>> picks;
    WindowPickerView view([&](auto id) { picks.push_back(id); }, nullptr,
                          std::make_unique<WindowList>(pickerTestSource()));
    EXPECT_EQ(view.size(), QSize(640, 460));
    EXPECT_EQ(view.windowTitle(), "Choose a window to record");
    EXPECT_TRUE(view.grid().windows().empty()) << "nothing is read before the sheet shows";
    view.show();
    WindowGrid& grid = view.grid();
    ASSERT_TRUE(spinUntil([&] { return settled(grid); }));

    const auto& w = grid.windows();
    EXPECT_EQ(w[0].appName, "Editor");
    EXPECT_EQ(grid.shownTitle(0), "Notes");
    EXPECT_EQ(w[0].thumbnail.size(), QSize(320, 192));
    EXPECT_EQ(grid.shownTitle(1), "—");
    EXPECT_EQ(w[2].appName, "App");
    EXPECT_TRUE(w[2].thumbnail.isNull()) << "a failed grab keeps the placeholder";
    // 600 wide inside the sheet's margins: three columns of cards.
    EXPECT_EQ(grid.geometry().columns(), 3);

    // The card shows its thumbnail fitted in the picture frame; the failed one its plate.
    const QImage face = view.grab().toImage();
    const QPoint origin = grid.viewport()->mapTo(&view, QPoint(0, 0));
    const QRect first = grid.geometry().card(0).translated(origin);
    const QRect third = grid.geometry().card(2).translated(origin);
    EXPECT_EQ(face.pixelColor(first.center().x(), first.top() + 8 + 55), QColor(Qt::red));
    const QColor plate = face.pixelColor(third.left() + 20, third.top() + 20);
    EXPECT_LT(plate.value(), 100) << "a faint plate on the dark sheet, not a picture";
    EXPECT_TRUE(picks.empty());
}

TEST(WindowPickerView, EveryEndingReportsOnceWithTheChoice) {
    struct Case {
        const char* name;
        std::function<void(WindowPickerView&)> end;
        std::optional<std::uint32_t> reported;
    };
    const Case cases[] = {
        {"Cancel",
         [](WindowPickerView& v) {
             QTest::mouseClick(v.findChild<GlowButton*>("cancel"), Qt::LeftButton);
         },
         std::nullopt},
        {"Escape", [](WindowPickerView& v) { QTest::keyClick(&v, Qt::Key_Escape); }, std::nullopt},
        {"close box", [](WindowPickerView& v) { v.close(); }, std::nullopt},
        {"second card",
         [](WindowPickerView& v) {
             QTest::mouseClick(v.grid().viewport(), Qt::LeftButton, {}, cardCentre(v.grid(), 1));
         },
         12},
        {"card without thumbnail",
         [](WindowPickerView& v) {
             QTest::mouseClick(v.grid().viewport(), Qt::LeftButton, {}, cardCentre(v.grid(), 2));
         },
         13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::optional<std::uint32_t>> picks;
        WindowPickerView view([&](auto id) { picks.push_back(id); }, nullptr,
                              std::make_unique<WindowList>(pickerTestSource()));
        view.show();
        ASSERT_TRUE(spinUntil([&] { return settled(view.grid()); }));
        c.end(view);
        EXPECT_FALSE(view.isVisible());
        ASSERT_EQ(picks.size(), 1u);
        EXPECT_EQ(picks[0], c.reported);
        view.reject();  // a later close reports nothing more
        EXPECT_EQ(picks.size(), 1u);
    }
}

TEST(WindowPickerView, PressAndReleaseOnDifferentCardsChoosesNothing) {
    std::vector<std::optional<std::uint32_t>> picks;
    WindowPickerView view([&](auto id) { picks.push_back(id); }, nullptr,
                          std::make_unique<WindowList>(pickerTestSource()));
    view.show();
    ASSERT_TRUE(spinUntil([&] { return settled(view.grid()); }));
    QWidget* cards = view.grid().viewport();
    QTest::mousePress(cards, Qt::LeftButton, {}, cardCentre(view.grid(), 0));
    QTest::mouseRelease(cards, Qt::LeftButton, {}, cardCentre(view.grid(), 1));
    QTest::mouseClick(cards, Qt::RightButton, {}, cardCentre(view.grid(), 1));
    EXPECT_TRUE(picks.empty());
    EXPECT_TRUE(view.isVisible());
}

// The main window's presenter: a card of the recording picker starts that recording (its
// countdown), the screenshot picker closes on a card, and Cancel only clears the flag.
class WindowPickerSheetTest : public ::testing::Test {
  protected:
    WindowPickerSheetTest() {
        fs::create_directories(sessions);
        model = testing::probedModel(clock, writer, dir.path(), sessions, probe);
        model->mainWindowState().setShowWelcome(false);
        window.resize(900, 700);
        window.show();
        presenter = std::make_unique<SheetPresenter>(*model, window, pickerTestSource());
    }
    ~WindowPickerSheetTest() override {
        presenter.reset();
        model.reset();
        workPool()->waitForDone();
    }
    WindowPickerView* picker(const char* flag) {
        return qobject_cast<WindowPickerView*>(presenter->sheet(QString::fromLatin1(flag)));
    }

    mirvo::testing::TempDir dir;
    const mirvo::testing::ScopedEnv dataHome{"XDG_DATA_HOME", (dir.path() / "data").string()};
    fs::path sessions = dir.path() / "sessions";
    testing::FakeClock clock;
    FileWriter writer;
    platform::FakePermissionProbe* probe = nullptr;
    std::unique_ptr<AppModel> model;
    QWidget window;
    std::unique_ptr<SheetPresenter> presenter;
};

TEST_F(WindowPickerSheetTest, RecordingPickerStartsTheChosenWindowsRecording) {
    model->mainWindowState().setPendingWindowPicker(true);
    WindowPickerView* view = picker("pendingWindowPicker");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(spinUntil([&] { return settled(view->grid()); }));
    QTest::mouseClick(view->grid().viewport(), Qt::LeftButton, {}, cardCentre(view->grid(), 0));
    EXPECT_FALSE(model->mainWindowState().pendingWindowPicker());
    EXPECT_EQ(picker("pendingWindowPicker"), nullptr);
    EXPECT_EQ(model->status().phase().kind, AppModel::Phase::Kind::countingDown);
    model->takes().cancelCountdown();
}

TEST_F(WindowPickerSheetTest, CancelOrACardClosesEitherPickerWithoutStartingARecording) {
    for (const char* flag : {"pendingWindowPicker", "pendingShotWindowPicker"}) {
        SCOPED_TRACE(flag);
        const bool shot = std::string(flag) == "pendingShotWindowPicker";
        const auto set = [&](bool on) {
            shot ? model->mainWindowState().setPendingShotWindowPicker(on)
                 : model->mainWindowState().setPendingWindowPicker(on);
        };
        const auto pending = [&] {
            return shot ? model->mainWindowState().pendingShotWindowPicker()
                        : model->mainWindowState().pendingWindowPicker();
        };
        set(true);
        ASSERT_NE(picker(flag), nullptr);
        QTest::mouseClick(picker(flag)->findChild<GlowButton*>("cancel"), Qt::LeftButton);
        EXPECT_FALSE(pending());
        EXPECT_EQ(picker(flag), nullptr);
        EXPECT_EQ(model->status().phase().kind, AppModel::Phase::Kind::idle);
    }
    model->mainWindowState().setPendingShotWindowPicker(true);
    WindowPickerView* view = picker("pendingShotWindowPicker");
    ASSERT_TRUE(spinUntil([&] { return settled(view->grid()); }));
    QTest::mouseClick(view->grid().viewport(), Qt::LeftButton, {}, cardCentre(view->grid(), 1));
    EXPECT_FALSE(model->mainWindowState().pendingShotWindowPicker());
    EXPECT_EQ(picker("pendingShotWindowPicker"), nullptr);
    EXPECT_EQ(model->status().phase().kind, AppModel::Phase::Kind::idle);
}

}  // namespace
}  // namespace mirvo::app
