#include <gtest/gtest.h>

#include <vector>

#include "app/model/tests/ModelFixture.h"

namespace mirvo::app::testing {
namespace {

// A window 760 tall whose content starts 80 below its top; remembers where it was sent.
struct FakeWindow final : MainWindowHost {
    std::optional<MainWindowGeometry> mainWindowGeometry() const override {
        return MainWindowGeometry{.frame = frame,
                                  .contentHeight = frame.height,
                                  .topInset = 80,
                                  .minimumHeight = 560,
                                  .visibleBottom = 1080};
    }
    void setMainWindowFrame(const WindowFrame& to, bool animated) override {
        frame = to;
        moves.push_back(animated);
    }
    WindowFrame frame{100, 50, 1180, 760};
    std::vector<bool> moves;  // animated or not, in order
};

using AppModelWindowTest = ModelFixture;

// Without a window nothing is spent; with one, the first laid-out report fits it at once, a lane's
// small need grows it once (animated), and nothing moves it after that.
TEST_F(AppModelWindowTest, FitsOnceThenGrowsOnceThroughTheWindow) {
    AppModel& model = start();
    model.mainWindowState().setMainContentHeight(600);
    model.mainWindowState().fitMainWindowToContent();  // no window yet: the fit stays unspent
    FakeWindow window;
    model.mainWindowState().setMainWindow(&window);
    model.mainWindowState().growMainWindowForLane();  // not fitted yet
    EXPECT_TRUE(window.moves.empty());

    model.mainWindowState().fitMainWindowToContent();
    EXPECT_EQ(window.frame, (WindowFrame{100, 50, 1180, 680}));
    model.mainWindowState().setMainContentHeight(640);
    model.mainWindowState().fitMainWindowToContent();
    model.mainWindowState().growMainWindowForLane();
    EXPECT_EQ(window.frame, (WindowFrame{100, 50, 1180, 720}));
    model.mainWindowState().setMainContentHeight(660);
    model.mainWindowState().growMainWindowForLane();
    model.mainWindowState().setMainContentHeight(400);
    model.mainWindowState().fitMainWindowToContent();
    EXPECT_EQ(window.moves, (std::vector<bool>{false, true}));
    model.mainWindowState().setMainWindow(nullptr);
}

}  // namespace
}  // namespace mirvo::app::testing
