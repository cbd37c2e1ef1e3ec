// How far content moved between two captures of a scrolled area, found from their row signatures.
#include "capture/ScrollSignature.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QPainter>

#include "capture/tests/ScrollPage.h"

namespace mirvo::capture {
namespace {

using testing::scrollPage;
using testing::ScrollPageOptions;

// What an area `rows` high shows of `page` when scrolled down to `offset`.
QImage viewOf(const QImage& page, int offset, int rows) {
    return page.copy(0, offset, page.width(), rows);
}

TEST(ScrollSignature, HoldsOneRowOfGreyLevelsPerPixelRow) {
    QImage picture(480, 3, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter p(&picture);
    p.fillRect(0, 1, 240, 1, Qt::black);              // row 1: left half black
    p.fillRect(0, 2, 480, 1, QColor(100, 100, 100));  // row 2: grey throughout
    p.end();
    const ScrollSignature signature(picture);
    ASSERT_EQ(signature.height(), 3);
    for (int c = 0; c < ScrollSignature::columns; ++c) {
        EXPECT_EQ(signature.rows[0][c], 255.f);
        EXPECT_EQ(signature.rows[1][c], c < 24 ? 0.f : 255.f) << c;
        EXPECT_EQ(signature.rows[2][c], 100.f);
    }
    EXPECT_EQ(ScrollSignature(QImage()).height(), 0);
}

TEST(ScrollSignature, FindsTheRowsTheContentMovedUp) {
    struct Case {
        const char* name;
        ScrollPageOptions page;
        int rows;  // the area's height
        int shift;
    };
    const Case cases[] = {
        {"one row", {}, 240, 1},
        {"one wheel click", {}, 240, 37},
        {"a step of 0.6 of the area", {}, 240, 144},
        {"the largest shift tried", {}, 240, 240 - 36 - 24 - 24},
        // Lines 22 rows apart: the rows a sparse comparison would pick all fall into the blank
        // gaps between lines at some wrong shift (203 here).
        {"lines at the pitch a sparse comparison samples",
         {.width = 1600, .height = 2000, .linePitch = 22, .lineHeight = 10, .panels = false},
         1000,
         600},
        {"a screen-wide area", {.width = 3840, .height = 3400, .seed = 7}, 2000, 1200},
        // Small areas reach further than a 15% header and a 10% footer would leave them.
        {"a wheel click in an area of 100 rows", {}, 100, 60},
        {"a wheel click in an area of 84 rows", {}, 84, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage page = scrollPage(c.page);
        const ScrollSignature older(viewOf(page, 50, c.rows));
        const ScrollSignature newer(viewOf(page, 50 + c.shift, c.rows));
        EXPECT_EQ(newer.shift(older), c.shift);
    }
}

TEST(ScrollSignature, ContentThatDidNotMoveMatchesAtZero) {
    QImage blank(300, 200, QImage::Format_RGB32);
    blank.fill(QColor(240, 240, 240));
    const QImage page = scrollPage({});
    for (const QImage& picture : {blank, viewOf(page, 0, 200)}) {
        const ScrollSignature signature(picture);
        EXPECT_EQ(signature.shift(signature), 0);
        EXPECT_EQ(ScrollSignature(picture).shift(signature), 0);
    }
}

TEST(ScrollSignature, IgnoresAHeaderThatStaysInPlace) {
    const QImage page = scrollPage({});
    const auto withHeader = [&](int offset) {
        QImage view = viewOf(page, offset, 300);
        QPainter(&view).fillRect(0, 0, view.width(), 40, QColor(30, 90, 160));
        return view;
    };
    EXPECT_EQ(ScrollSignature(withHeader(380)).shift(ScrollSignature(withHeader(200))), 180);
}

TEST(ScrollSignature, NoMatchWhereNothingOverlapsReliably) {
    const QImage page = scrollPage({.height = 3000});
    struct Case {
        const char* name;
        QImage older, newer;
    };
    const Case cases[] = {
        {"fewer than 41 rows", viewOf(page, 0, 40), viewOf(page, 10, 40)},
        {"one of them shorter than 41 rows", viewOf(page, 0, 400), viewOf(page, 10, 40)},
        {"moved further than the band reaches", viewOf(page, 0, 240), viewOf(page, 200, 240)},
        {"another page", viewOf(page, 0, 240), viewOf(scrollPage({.seed = 9}), 0, 240)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ScrollSignature(c.newer).shift(ScrollSignature(c.older)), std::nullopt);
    }
}

}  // namespace
}  // namespace mirvo::capture
