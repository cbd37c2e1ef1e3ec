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
    model.setMainContentHeight(600);
    model.fitMainWindowToContent();  // no window yet: the fit stays unspent
    FakeWindow window;
    model.setMainWindow(&window);
    model.growMainWindowForLane();  // not fitted yet
    EXPECT_TRUE(window.moves.empty());

    model.fitMainWindowToContent();
    EXPECT_EQ(window.frame, (WindowFrame{100, 50, 1180, 680}));
    model.setMainContentHeight(640);
    model.fitMainWindowToContent();
    model.growMainWindowForLane();
    EXPECT_EQ(window.frame, (WindowFrame{100, 50, 1180, 720}));
    model.setMainContentHeight(660);
    model.growMainWindowForLane();
    model.setMainContentHeight(400);
    model.fitMainWindowToContent();
    EXPECT_EQ(window.moves, (std::vector<bool>{false, true}));
    model.setMainWindow(nullptr);
}

}  // namespace
}  // namespace mirvo::app::testing
