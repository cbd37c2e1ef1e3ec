// Marks' geometry: bounding boxes, moves, the hit test the editor picks marks by, and identity.
#include <gtest/gtest.h>

#include "app/screenshot/Annotation.h"

namespace mirvo::app {
namespace {

using Kind = Annotation::Kind;

TEST(Annotation, KindsKeepTheirNamesAndShapes) {
    for (const Kind kind : Annotation::allKinds)
        EXPECT_EQ(Annotation::kindNamed(Annotation::rawValue(kind)), kind);
    EXPECT_EQ(Annotation::kindNamed("Arrow"), std::nullopt);
    EXPECT_EQ(Annotation::allKinds.front(), Kind::arrow);
    EXPECT_EQ(Annotation::allKinds.back(), Kind::text);
    EXPECT_TRUE(Annotation::isPoint(Kind::badge) && Annotation::isPoint(Kind::text));
    EXPECT_FALSE(Annotation::hasEnds(Kind::pen) || Annotation::hasEnds(Kind::badge));
    EXPECT_TRUE(Annotation::hasEnds(Kind::spotlight));
}

TEST(Annotation, BoundsOfAStrokeAreItsPointsElseItsEnds) {
    auto pen = Annotation::make(Kind::pen, {0, 0}, {0, 0}, "#FF3B30", 1, {}, 0,
                                {{10, 40}, {30, 5}, {20, 60}});
    EXPECT_EQ(pen.rect(), QRectF(10, 5, 20, 55));
    pen.points = {{7, 9}};
    EXPECT_EQ(pen.rect(), QRectF(7, 9, 0, 0));
    pen.points.clear();
    EXPECT_EQ(pen.rect(), QRectF(0, 0, 0, 0));
    const auto box = Annotation::make(Kind::box, {50, 80}, {10, 20}, "#FF3B30");
    EXPECT_EQ(box.rect(), QRectF(10, 20, 40, 60));
}

TEST(Annotation, MovingThereAndBackGivesTheSameMark) {
    const auto arrow =
        Annotation::make(Kind::pen, {3, 4}, {5, 6}, "#FF3B30", 1.6, {}, 0, {{1, 1}, {2, 2}});
    EXPECT_EQ(arrow.translated({10, 5}).translated({-10, -5}), arrow);
    const auto doubled = arrow.scaled(2);
    EXPECT_EQ(doubled.id, arrow.id);
    EXPECT_EQ(doubled.points[1], QPointF(4, 4));
    EXPECT_EQ(doubled.width, 1.6) << "line widths follow the picture, not the mark";
    EXPECT_NE(Annotation::make(Kind::box, {0, 0}, {1, 1}, "#FF3B30"),
              Annotation::make(Kind::box, {0, 0}, {1, 1}, "#FF3B30"))
        << "two marks are two, whatever they hold";
}

TEST(Annotation, DistanceToASegment) {
    EXPECT_DOUBLE_EQ(Annotation::distance({5, 3}, {0, 0}, {10, 0}), 3);
    EXPECT_DOUBLE_EQ(Annotation::distance({-3, 4}, {0, 0}, {10, 0}), 5);
    EXPECT_DOUBLE_EQ(Annotation::distance({3, 4}, {0, 0}, {0, 0}), 5);
}

// On a picture 520 high the base line width is its floor, 4; the tolerance is 2 throughout.
TEST(Annotation, HitTest) {
    const struct {
        const char* what;
        Annotation mark;
        QPointF point;
        bool hit;
    } cases[] = {
        {"arrow: within tolerance + line width",
         Annotation::make(Kind::arrow, {0, 0}, {100, 0}, "#F00"),
         {50, 6},
         true},
        {"arrow: beyond it",
         Annotation::make(Kind::arrow, {0, 0}, {100, 0}, "#F00"),
         {50, 6.5},
         false},
        {"zero-length arrow: around its point",
         Annotation::make(Kind::arrow, {9, 9}, {9, 9}, "#F00"),
         {9, 15},
         true},
        {"bold arrow: twice the line width",
         Annotation::make(Kind::arrow, {0, 0}, {100, 0}, "#F00", 2),
         {50, 10},
         true},
        {"box: inside, off the outline",
         Annotation::make(Kind::box, {0, 0}, {100, 100}, "#F00"),
         {50, 50},
         true},
        {"box: tolerance only, whatever its width",
         Annotation::make(Kind::box, {0, 0}, {100, 100}, "#F00", 3),
         {103, 50},
         false},
        {"pen of one point: tolerance only",
         Annotation::make(Kind::pen, {}, {}, "#F00", 1, {}, 0, {{10, 10}}),
         {10, 13},
         false},
        {"pen: near its second segment",
         Annotation::make(Kind::pen, {}, {}, "#F00", 1, {}, 0, {{0, 0}, {10, 0}, {10, 50}}),
         {15, 30},
         true},
        {"pen without points", Annotation::make(Kind::pen, {}, {}, "#F00"), {0, 0}, false},
        {"badge: within its circle",
         Annotation::make(Kind::badge, {50, 50}, {50, 50}, "#F00"),
         {50, 66},
         true},
        {"badge: beyond it",
         Annotation::make(Kind::badge, {50, 50}, {50, 50}, "#F00"),
         {50, 67},
         false},
        {"empty text: one font size wide",
         Annotation::make(Kind::text, {0, 0}, {0, 0}, "#F00"),
         {29, 10},
         true},
        {"empty text: not beyond",
         Annotation::make(Kind::text, {0, 0}, {0, 0}, "#F00"),
         {31, 10},
         false},
        {"text: an emoji is one character, however many code units",
         Annotation::make(Kind::text, {0, 0}, {0, 0}, "#F00", 1,
                          QString::fromUtf8("\xF0\x9F\x91\x8D\xF0\x9F\x91\x8D")),
         {50, 10},
         false},
        {"text: above its anchor by a fifth of the size",
         Annotation::make(Kind::text, {0, 100}, {0, 100}, "#F00", 1, "Hi"),
         {10, 93},
         true},
    };
    for (const auto& c : cases) EXPECT_EQ(c.mark.hitTest(c.point, 2, 520), c.hit) << c.what;
}

}  // namespace
}  // namespace mirvo::app
