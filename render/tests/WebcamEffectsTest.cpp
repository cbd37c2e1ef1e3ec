#include "render/WebcamEffects.h"

#include <gtest/gtest.h>

#include <QPainter>

namespace {

using namespace mirvo;

// Answers with a fixed mask and remembers the size of the picture it was shown.
class FakeSegmenter final : public PersonSegmenter {
  public:
    explicit FakeSegmenter(QImage mask, QSize* seen) : m_mask(std::move(mask)), m_seen(seen) {}
    std::optional<QImage> segment(const QImage& picture) override {
        *m_seen = picture.size();
        return m_mask;
    }

  private:
    QImage m_mask;
    QSize* m_seen;
};

// Left half person (white), right half room, in a mask of its own aspect ratio.
QImage leftHalfMask(int w, int h) {
    QImage mask(w, h, QImage::Format_Grayscale8);
    mask.fill(0);
    QPainter(&mask).fillRect(0, 0, w / 2, h, Qt::white);
    return mask;
}

// Fine stripes: blurring turns them grey, so sharpness is easy to see.
QImage stripes(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.setPixel(x, y, (x / 2) % 2 ? 0xFFFFFFFF : 0xFF000000);
    return image;
}

TEST(PersonMatte, WorkingSizeAndStretching) {
    struct Case {
        QSize frame;
        QSize segmented;
    };
    const Case cases[] = {
        {{1280, 720}, {288, 162}}, {{720, 720}, {288, 288}}, {{400, 300}, {288, 216}}};
    for (const Case& c : cases) {
        QSize seen;
        PersonMatte matte(std::make_unique<FakeSegmenter>(leftHalfMask(64, 32), &seen));
        QImage frame(c.frame, QImage::Format_ARGB32_Premultiplied);
        frame.fill(Qt::gray);
        const auto mask = matte.matte(frame);
        EXPECT_EQ(seen, c.segmented);
        ASSERT_TRUE(mask);
        EXPECT_EQ(mask->size(), c.frame);  // stretched over the frame whatever the mask's aspect
        EXPECT_GT(qGray(mask->pixel(2, c.frame.height() / 2)), 250);
        EXPECT_LT(qGray(mask->pixel(c.frame.width() - 3, c.frame.height() / 2)), 5);
    }
    // Too small to segment, and the shipped segmenter finds nobody.
    QSize seen;
    PersonMatte tiny(std::make_unique<FakeSegmenter>(leftHalfMask(8, 8), &seen));
    EXPECT_FALSE(tiny.matte(QImage(8, 100, QImage::Format_ARGB32_Premultiplied)));
    EXPECT_TRUE(seen.isEmpty());
    PersonMatte shipped;
    EXPECT_FALSE(shipped.matte(stripes(100, 100)));
}

TEST(WebcamEffects, BlurKeepsThePersonSharp) {
    QSize seen;
    PersonMatte matte(std::make_unique<FakeSegmenter>(leftHalfMask(32, 32), &seen));
    const QImage frame = stripes(400, 400);
    const QImage out = WebcamEffects::blurBackground(frame, matte);
    // The person's side keeps its stripes; the room's side is blurred to grey.
    EXPECT_EQ(out.pixel(20, 200), frame.pixel(20, 200));
    EXPECT_NEAR(qRed(out.pixel(380, 200)), 128, 20);

    PersonMatte nobody;
    EXPECT_EQ(WebcamEffects::blurBackground(frame, nobody), frame);
}

TEST(WebcamEffects, EnhanceLivensColours) {
    QImage frame(4, 4, QImage::Format_ARGB32_Premultiplied);
    frame.fill(qRgb(150, 110, 90));
    const QColor out = WebcamEffects::enhance(frame).pixel(0, 0);
    const QColor in = frame.pixel(0, 0);
    EXPECT_GT(out.red() - out.blue(), in.red() - in.blue());  // more saturated
    EXPECT_GE(out.lightness(), in.lightness());               // a little brighter
}

}  // namespace
