// The scrolling capture's run on a fake viewport over a generated page: what it stitches, when it
// stops, how far it scrolls, and where it leaves the pointer.
#include "app/model/capture/StitchedScrollingCapture.h"

#include <gtest/gtest.h>

#include <QColor>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/model/recording/AreaPick.h"
#include "app/model/tests/FakeClock.h"
#include "capture/tests/ScrollPage.h"

namespace mirvo::app {
namespace {

using capture::CaptureTarget;
using mirvo::testing::scrollPage;
using mirvo::testing::ScrollPageOptions;
using testing::FakeClock;

const QPoint kPointerStart(700, 20);

// An area showing `rows` rows of a page at a time, scrolled `rowsPerClick` rows by each wheel
// click until the page's end shows at its bottom. Captures answer on the clock's next turn.
struct ScrollViewport final : ScreenshotTool {
    ScrollViewport(Clock& clock, QImage page, int rows, int rowsPerClick)
        : clock(clock), page(std::move(page)), rows(rows), rowsPerClick(rowsPerClick) {}

    void capture(const CaptureTarget& target,
                 std::function<void(ScreenshotOutcome)> done) override {
        targets.push_back(target);
        const int index = ++captures;
        clock.schedule(0, [this, index, done = std::move(done)] {
            if (index == failingCapture)
                done({std::nullopt, QStringLiteral("the server went away")});
            else if (blank)
                done({Screenshot{QImage(), 1}, {}});
            else
                done({Screenshot{page.copy(0, offset, page.width(), rows), index == 1 ? 1.5 : 3},
                      {}});
        });
    }

    Clock& clock;
    QImage page;
    int rows;
    int rowsPerClick;
    int offset = 0;
    int failingCapture = 0;  // this capture (from 1) fails; 0: none
    bool blank = false;      // every capture is an empty picture

    int captures = 0;
    std::vector<CaptureTarget> targets;
    std::vector<int> clicks;  // per scroll
    std::vector<QPoint> anchors;
    QPoint pointerAt = kPointerStart;
    int pointerMoves = 0;
};

// The viewport's wheel: it scrolls the viewport under it.
struct ViewportWheel final : platform::Scroller {
    explicit ViewportWheel(ScrollViewport& view) : view(view) {}
    std::optional<QPoint> pointer() override { return view.pointerAt; }
    void scrollDown(QPoint anchor, int clicks) override {
        view.pointerAt = anchor;
        view.anchors.push_back(anchor);
        view.clicks.push_back(clicks);
        view.offset =
            std::min(view.offset + clicks * view.rowsPerClick, view.page.height() - view.rows);
    }
    void movePointer(QPoint position) override {
        view.pointerAt = position;
        ++view.pointerMoves;
    }
    ScrollViewport& view;
};

QImage uniformPage(int width, int height) {
    QImage page(width, height, QImage::Format_ARGB32_Premultiplied);
    page.fill(QColor(236, 238, 240));
    return page;
}

class StitchedScrollingCaptureTest : public ::testing::Test {
  protected:
    std::unique_ptr<StitchedScrollingCapture> make(ScrollViewport& view) {
        return std::make_unique<StitchedScrollingCapture>(panels, view, clock,
                                                          std::make_unique<ViewportWheel>(view));
    }
    // Runs the capture over the viewport's area to its end.
    std::optional<ScreenshotOutcome> runOn(ScrollViewport& view) {
        auto scrolling = make(view);
        std::optional<ScreenshotOutcome> outcome;
        int calls = 0;
        scrolling->run(area(view), [&](ScreenshotOutcome o) {
            ++calls;
            outcome = std::move(o);
        });
        EXPECT_EQ(calls, 0) << "never within the call";
        clock.advance(100);
        EXPECT_EQ(calls, 1);
        return outcome;
    }
    static QRectF area(const ScrollViewport& view) {
        return QRectF(100, 50, view.page.width(), view.rows);
    }

    FakeClock clock;
    NoRecordingPanels panels;
};

TEST_F(StitchedScrollingCaptureTest, StitchesWhatScrolledPastAndStopsByItsRules) {
    const QImage page = scrollPage({.width = 320, .height = 2000});
    struct Case {
        const char* name;
        QImage page;
        int rows;          // the area's height
        int rowsPerClick;  // how far the page scrolls per wheel click
        int startOffset;
        int captures;      // the captures the run takes
        int laterClicks;   // clicks per scroll after the first (one click); 0: no second scroll
        int stitchedRows;  // the picture: the page's rows from startOffset on
    };
    const Case cases[] = {
        // One click of 30 rows, then steps of 4 clicks (120 rows ≤ 0.6 × 240) until the last,
        // which moves 50 < 240 / 4 rows: it is appended and the run ends.
        {"a whole page", page, 240, 30, 0, 17, 4, 2000},
        {"a last short step", page.copy(0, 0, 320, 640), 240, 30, 0, 6, 4, 640},
        {"identical captures", page, 240, 0, 0, 2, 0, 240},
        {"already at its end", page, 240, 30, 2000 - 240, 2, 0, 240},
        {"a uniform page", uniformPage(320, 2000), 240, 30, 0, 2, 0, 240},
        {"shifts of 3 rows", page, 240, 3, 0, 2, 0, 240},
        {"shifts of 4 rows", page, 240, 4, 0, 15, 36, 2000},
        {"signatures of 40 rows", page, 40, 10, 0, 2, 0, 40},
        // 0.6 × 60 is under the least step of 40 rows, which reaches beyond what 60 rows match.
        {"a small area", page, 60, 10, 0, 3, 4, 70},
        {"60 steps at most", scrollPage({.height = 9000}), 240, 30, 0, 61, 4, 240 + 30 + 59 * 120},
        // After 31 steps of 1200 rows the picture has 39,400 rows: one more goes past 40,000.
        {"40,000 rows passed", scrollPage({.width = 64, .height = 42000}), 2000, 200, 0, 34, 6,
         40600},
        {"40,000 rows at once", uniformPage(8, 40000), 40000, 30, 0, 1, 0, 40000},
        {"39,999 rows at once", uniformPage(8, 39999), 39999, 30, 0, 2, 0, 39999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScrollViewport view(clock, c.page, c.rows, c.rowsPerClick);
        view.offset = c.startOffset;
        const auto outcome = runOn(view);
        ASSERT_TRUE(outcome && outcome->shot) << (outcome ? outcome->error.toStdString() : "");
        EXPECT_EQ(view.captures, c.captures);
        const QImage& image = outcome->shot->image;
        EXPECT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
        EXPECT_EQ(image.height(), c.stitchedRows);
        EXPECT_TRUE(image == c.page.copy(0, c.startOffset, c.page.width(), c.stitchedRows));
        EXPECT_EQ(outcome->shot->scale, 1.5) << "the first capture's";

        // One click first, then as many as make up the step; always at the area's centre.
        const std::size_t scrolls = c.captures - 1;
        ASSERT_EQ(view.clicks.size(), scrolls);
        for (std::size_t i = 0; i < scrolls; ++i)
            EXPECT_EQ(view.clicks[i], i == 0 ? 1 : c.laterClicks) << "scroll " << i;
        for (const QPoint& anchor : view.anchors) EXPECT_EQ(anchor, area(view).center().toPoint());
        for (const CaptureTarget& target : view.targets)
            EXPECT_EQ(target, CaptureTarget::area(100, 50, c.page.width(), c.rows));
        EXPECT_EQ(view.pointerAt, kPointerStart);
        EXPECT_EQ(view.pointerMoves, 1);
    }
}

TEST_F(StitchedScrollingCaptureTest, FailuresEndTheRunWithTheirReason) {
    const QImage page = scrollPage({});
    struct Case {
        const char* name;
        int failingCapture;
        bool blank;
        const char* error;
        int captures;
        bool pointerRestored;  // else never moved
    };
    const Case cases[] = {
        {"the first capture", 1, false, "the server went away", 1, false},
        {"a later capture", 3, false, "the server went away", 3, true},
        {"empty pictures", 0, true, "Could not allocate the stitched picture.", 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScrollViewport view(clock, page, 240, 30);
        view.failingCapture = c.failingCapture;
        view.blank = c.blank;
        const auto outcome = runOn(view);
        ASSERT_TRUE(outcome);
        EXPECT_FALSE(outcome->shot);
        EXPECT_EQ(outcome->error, QString::fromUtf8(c.error));
        EXPECT_EQ(view.captures, c.captures);
        EXPECT_EQ(view.clicks.size(), std::size_t(c.captures - 1));
        EXPECT_EQ(view.pointerAt, kPointerStart);
        EXPECT_EQ(view.pointerMoves, c.pointerRestored ? 1 : 0);
    }
}

TEST_F(StitchedScrollingCaptureTest, NothingHappensOnceItHasGone) {
    // Gone while the first capture is under way, then during a settle wait.
    for (const bool settling : {false, true}) {
        SCOPED_TRACE(settling ? "settling" : "capturing");
        ScrollViewport view(clock, scrollPage({}), 240, 30);
        auto scrolling = make(view);
        bool called = false;
        scrolling->run(area(view), [&](ScreenshotOutcome) { called = true; });
        if (settling) clock.runPending();
        const int captures = view.captures;
        const std::size_t scrolls = view.clicks.size();
        EXPECT_EQ(scrolls, settling ? 1u : 0u);
        scrolling.reset();
        clock.advance(100);
        EXPECT_FALSE(called);
        EXPECT_EQ(view.captures, captures);
        EXPECT_EQ(view.clicks.size(), scrolls);
        EXPECT_EQ(view.pointerMoves, 0);
    }
}

TEST_F(StitchedScrollingCaptureTest, PicksTheAreaFirst) {
    struct PickingPanels final : NoRecordingPanels {
        void hideApplication() override { ++hides; }
        void pickArea(std::function<void(std::optional<QRectF>)> done) override {
            picked = std::move(done);
        }
        int hides = 0;
        std::function<void(std::optional<QRectF>)> picked;
    };
    const QImage page = scrollPage({.height = 640});
    for (const bool cancelled : {true, false}) {
        SCOPED_TRACE(cancelled ? "cancelled" : "picked");
        PickingPanels picker;
        ScrollViewport view(clock, page, 240, 30);
        StitchedScrollingCapture scrolling(picker, view, clock,
                                           std::make_unique<ViewportWheel>(view));
        std::vector<std::optional<Screenshot>> results;
        scrolling.pickAndRun([&](std::optional<Screenshot> shot) { results.push_back(shot); });
        EXPECT_EQ(picker.hides, 1);
        clock.advance(kAreaPickerDelay);
        ASSERT_TRUE(picker.picked);
        picker.picked(cancelled ? std::nullopt : std::optional<QRectF>(area(view)));
        clock.advance(100);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(view.captures, cancelled ? 0 : 6);
        if (!cancelled) {
            ASSERT_TRUE(results[0]);
            EXPECT_TRUE(results[0]->image == page);
        }
    }
}

}  // namespace
}  // namespace mirvo::app
