#include <gtest/gtest.h>
#include <QImage>
#include <QRectF>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/model/AppModel.h"
#include "app/model/capture/StitchedScrollingCapture.h"
#include "app/model/recording/AreaPick.h"
#include "app/model/tests/ModelFixture.h"

namespace mirvo::app {
namespace {

using capture::CaptureTarget;
using Kind = AppModel::Phase::Kind;

// What the screenshot fakes were asked, in order, and the answers they still owe.
struct ShotDesk {
    std::vector<std::string> calls;
    std::vector<CaptureTarget> targets;
    std::function<void(std::optional<QRectF>)> pickDone;
    std::function<void(ScreenshotOutcome)> captureDone;
    struct Presented {
        QImage image;
        double scale = 0;
        AppSettings settings;
    };
    std::vector<Presented> presented;
};

struct ShotPanels final : NoRecordingPanels {
    explicit ShotPanels(ShotDesk& desk) : desk(desk) {}
    void hideApplication() override { desk.calls.push_back("hide"); }
    void showApplication() override { desk.calls.push_back("show"); }
    void pickArea(std::function<void(std::optional<QRectF>)> done) override {
        desk.calls.push_back("pick");
        desk.pickDone = std::move(done);
    }
    ShotDesk& desk;
};

struct ShotTool final : ScreenshotTool {
    explicit ShotTool(ShotDesk& desk) : desk(desk) {}
    void capture(const CaptureTarget& target,
                 std::function<void(ScreenshotOutcome)> done) override {
        desk.calls.push_back("capture");
        desk.targets.push_back(target);
        desk.captureDone = std::move(done);
    }
    ShotDesk& desk;
};

struct ShotEditor final : ScreenshotEditor {
    explicit ShotEditor(ShotDesk& desk) : desk(desk) {}
    void present(const QImage& image, double scale, const AppSettings& settings) override {
        desk.calls.push_back("present");
        desk.presented.push_back({image, scale, settings});
    }
    ShotDesk& desk;
};

// One command as the user meets it: how it starts, whether it hides, how long it waits, whether
// the user picks an area, and the settings (by fps, see drive) that its editor must get.
struct ShotCommand {
    const char* name;
    std::function<void(AppModel&)> run;
    bool hides;
    double delay;  // seconds on the clock before the picker opens or the capture runs
    bool picks;
    CaptureTarget target;
    double editorFps;
    // The message when the capture fails with "gone".
    const char* failure;
    // It captures again after scrolling: the model's own scrolling capture scrolls nothing.
    bool settles = false;
};

const QRectF kPicked(30, 40, 500, 300);

std::vector<ShotCommand> commands() {
    return {
        {"screen", [](AppModel& m) { m.captureTools().screenshotScreen(); }, true, 0.35, false,
         CaptureTarget::display(), 2, "Screenshot failed: gone"},
        {"area", [](AppModel& m) { m.captureTools().screenshotArea(); }, true, 0.25, true,
         CaptureTarget::area(30, 40, 500, 300), 3, "Screenshot failed: gone"},
        {"window", [](AppModel& m) { m.captureTools().screenshot(CaptureTarget::window(77)); },
         false, 0, false, CaptureTarget::window(77), 1, "Screenshot failed: gone"},
        {"scrolling", [](AppModel& m) { m.captureTools().screenshotScrolling(); }, true, 0.25, true,
         CaptureTarget::area(30, 40, 500, 300), 1, "Scrolling capture did not complete.", true},
    };
}

class CaptureToolsTest : public testing::ModelFixture {
  protected:
    // A model whose screenshots go to the fakes; without `tool` it takes its stand-in tool. The
    // scrolling capture is always the model's own, on the fake panels and tool.
    AppModel& startShots(bool tool = true) {
        AppServices services = fixtureServices();
        services.panels = std::make_unique<ShotPanels>(desk);
        if (tool) services.screenshots = std::make_unique<ShotTool>(desk);
        services.screenshotEditor = std::make_unique<ShotEditor>(desk);
        return start(std::move(services));
    }
    void setFps(double fps) {
        AppSettings s = model->settingsStore().settings();
        s.fps = fps;
        model->settingsStore().setSettings(s);
    }
    // Runs `command` up to the capture, checking the wait on the clock and what is hidden. The
    // settings move on at every step (fps 1 at the call, 2 once called, 3 once the delay is over,
    // 4 once picked), so that the fps the editor gets tells when they were taken.
    void driveToCapture(const ShotCommand& command) {
        SCOPED_TRACE(command.name);
        setFps(1);
        desk.calls.clear();
        command.run(*model);
        setFps(2);
        const std::vector<std::string> hidden =
            command.hides ? std::vector<std::string>{"hide"} : std::vector<std::string>{};
        if (command.delay > 0) {
            EXPECT_EQ(desk.calls, hidden);
            clock.advance(command.delay - 0.01);
            EXPECT_EQ(desk.calls, hidden) << "nothing before the delay is over";
            clock.advance(0.01);
        }
        setFps(3);
        if (command.picks) {
            ASSERT_EQ(desk.calls.size(), hidden.size() + 1);
            ASSERT_EQ(desk.calls.back(), "pick");
            desk.pickDone(kPicked);
            setFps(4);
        }
        ASSERT_FALSE(desk.calls.empty());
        EXPECT_EQ(desk.calls.back(), "capture");
        ASSERT_EQ(desk.targets.size(), 1u);
        EXPECT_EQ(desk.targets.back(), command.target);
        EXPECT_EQ(std::count(desk.calls.begin(), desk.calls.end(), "hide"), command.hides ? 1 : 0);
        desk.calls.clear();
        desk.targets.clear();
    }

    // Answers the capture. A scrolling capture captures once more when the content has had time
    // to move; the same picture again says that it did not.
    void answerCapture(const ShotCommand& command, const ScreenshotOutcome& outcome) {
        desk.captureDone(outcome);
        if (!command.settles) return;
        EXPECT_TRUE(desk.calls.empty());
        clock.advance(StitchedScrollingCapture::kSettle);
        ASSERT_EQ(desk.calls, std::vector<std::string>{"capture"});
        EXPECT_EQ(desk.targets.back(), command.target);
        desk.calls.clear();
        desk.captureDone(outcome);
    }

    ShotDesk desk;
};

QImage picture() {
    QImage image(64, 48, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::darkCyan);
    return image;
}

TEST_F(CaptureToolsTest, EachCommandWaitsCapturesItsTargetAndOpensTheEditor) {
    for (const ShotCommand& command : commands()) {
        SCOPED_TRACE(command.name);
        AppModel& m = startShots();
        driveToCapture(command);
        answerCapture(command, {Screenshot{picture(), 1.5}, QString()});
        // Back first, then the editor, with the settings of the moment the command began.
        EXPECT_EQ(desk.calls, (std::vector<std::string>{"show", "present"}));
        ASSERT_EQ(desk.presented.size(), 1u);
        EXPECT_EQ(desk.presented[0].image, picture());
        EXPECT_EQ(desk.presented[0].scale, 1.5);
        EXPECT_EQ(desk.presented[0].settings.fps, command.editorFps);
        EXPECT_FALSE(m.status().errorMessage());
        desk = ShotDesk{};
    }
}

TEST_F(CaptureToolsTest, AFailedCaptureBringsTheApplicationBackAndSaysWhy) {
    for (const ShotCommand& command : commands()) {
        SCOPED_TRACE(command.name);
        AppModel& m = startShots();
        m.status().setErrorMessage(QStringLiteral("an older problem"));
        driveToCapture(command);
        desk.captureDone({std::nullopt, QStringLiteral("gone")});
        EXPECT_EQ(desk.calls, std::vector<std::string>{"show"});
        EXPECT_EQ(m.status().errorMessage(), QString::fromUtf8(command.failure));
        desk = ShotDesk{};
    }
}

TEST_F(CaptureToolsTest, ACancelledPickBringsTheApplicationBack) {
    struct Case {
        const char* name;
        std::function<void(AppModel&)> run;
        std::optional<QString> message;
    };
    const Case cases[] = {
        {"area", [](AppModel& m) { m.captureTools().screenshotArea(); },
         QStringLiteral("an older problem")},
        {"scrolling", [](AppModel& m) { m.captureTools().screenshotScrolling(); },
         QStringLiteral("Scrolling capture did not complete.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppModel& m = startShots();
        m.status().setErrorMessage(QStringLiteral("an older problem"));
        c.run(m);
        clock.advance(kAreaPickerDelay);
        ASSERT_TRUE(desk.pickDone);
        desk.pickDone(std::nullopt);
        EXPECT_EQ(desk.calls, (std::vector<std::string>{"hide", "pick", "show"}));
        EXPECT_EQ(m.status().errorMessage(), c.message);
        desk = ShotDesk{};
    }
}

TEST_F(CaptureToolsTest, DuringATakeOnlyTheEditorComesUp) {
    for (const Kind phase : {Kind::countingDown, Kind::recording}) {
        for (const ShotCommand& command : commands()) {
            SCOPED_TRACE(command.name);
            AppModel& m = startShots();
            m.status().setPhase(AppModel::Phase{phase});
            driveToCapture(command);
            answerCapture(command, {Screenshot{picture(), 1}, QString()});
            EXPECT_EQ(desk.calls, std::vector<std::string>{"present"});
            desk = ShotDesk{};
        }
    }
    // Nor does a cancelled pick or a failure bring it back.
    AppModel& m = startShots();
    m.status().setPhase(AppModel::Phase{Kind::recording});
    for (const auto& run :
         {std::function<void()>([&] { m.captureTools().screenshotArea(); }),
          std::function<void()>([&] { m.captureTools().screenshotScrolling(); })}) {
        run();
        clock.advance(kAreaPickerDelay);
        desk.pickDone(std::nullopt);
    }
    m.captureTools().screenshot(CaptureTarget::window(5));
    desk.captureDone({std::nullopt, QStringLiteral("gone")});
    EXPECT_EQ(std::count(desk.calls.begin(), desk.calls.end(), "show"), 0);
    EXPECT_EQ(m.status().errorMessage(), QStringLiteral("Screenshot failed: gone"));
}

TEST_F(CaptureToolsTest, AModelGoneBeforeTheDelayOrTheAnswerEndsTheCommandSilently) {
    // Before the delay is over: nothing is picked or captured.
    for (const ShotCommand& command : commands()) {
        if (command.delay == 0) continue;
        SCOPED_TRACE(command.name);
        command.run(startShots());
        model.reset();
        clock.advance(1);
        EXPECT_EQ(desk.calls, std::vector<std::string>{"hide"});
        desk = ShotDesk{};
    }
    // While the picker or the capture still owes its answer: the answer is dropped.
    for (const ShotCommand& command : commands()) {
        SCOPED_TRACE(command.name);
        command.run(startShots());
        clock.advance(command.delay);
        const std::vector<std::string> before = desk.calls;
        model.reset();
        if (desk.pickDone)
            desk.pickDone(kPicked);
        else
            desk.captureDone({Screenshot{picture(), 1}, QString()});
        EXPECT_EQ(desk.calls, before);
        desk = ShotDesk{};
    }
}

TEST_F(CaptureToolsTest, WithoutAScreenshotToolEveryCaptureFailsOnTheNextTurn) {
    AppModel& m = startShots(false);
    m.captureTools().screenshot(CaptureTarget::window(9));
    EXPECT_FALSE(m.status().errorMessage()) << "not within the call";
    clock.runPending();
    EXPECT_EQ(m.status().errorMessage(),
              QStringLiteral("Screenshot failed: No display is available to capture."));
    EXPECT_EQ(desk.calls, std::vector<std::string>{"show"});
}

}  // namespace
}  // namespace mirvo::app

namespace mirvo::app {
namespace {

// The picker measures from the primary screen's top left, capture from the root's.
TEST(AreaTarget, APickedAreaIsMovedByWhereThePrimaryScreenStarts) {
    const QRectF picked(100, 730, 300, 150);
    EXPECT_EQ(areaTarget(picked, {0, 0}), capture::CaptureTarget::area(100, 730, 300, 150));
    EXPECT_EQ(areaTarget(picked, {1280, 200}), capture::CaptureTarget::area(1380, 930, 300, 150));
}

}  // namespace
}  // namespace mirvo::app
