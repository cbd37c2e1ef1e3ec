#include "render/FrameCompositor.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <optional>

#include "GoldenImage.h"

namespace {

using namespace mirvo;
using Bg = StyleSpec::Background;

StyleSpec plainStyle(const std::string& colour = "#FFFFFF") {
    StyleSpec s;
    s.background = Bg::color(colour);
    return s;
}

QImage solid(int w, int h, QColor colour) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

// A recording with something to see: a title bar, a button and text lines.
QImage recording(int w, int h) {
    QImage image = solid(w, h, QColor(246, 247, 250));
    QPainter p(&image);
    p.fillRect(0, 0, w, h / 12, QColor(60, 64, 80));
    p.fillRect(w / 10, h / 4, w / 5, h / 12, QColor(80, 110, 240));
    for (int i = 0; i < 6; ++i)
        p.fillRect(w / 2, h / 4 + i * h / 14, w / 3, h / 40, QColor(180, 184, 196));
    return image;
}

TEST(FrameCompositorCard, FitKeepsTheRecordingCentred) {
    StyleSpec style;
    style.padding = 0.06;
    const FrameCompositor c({1920, 1080, 60}, style, {1440, 1080});  // 4:3 on 16:9
    for (const Vec2 centre : {Vec2{0, 0}, Vec2{1440, 1080}, Vec2{720, 540}}) {
        const auto card = c.card({centre, 1});
        EXPECT_NEAR(card.origin.x, (1920 - card.w) / 2, 1e-9);
        EXPECT_NEAR(card.origin.y, (1080 - card.h) / 2, 1e-9);
        EXPECT_NEAR(card.h, 1080 - 2 * 1080 * 0.06, 1e-9);
    }
}

TEST(FrameCompositorCard, FillFollowsTheCameraOnTheOverflowingAxis) {
    StyleSpec style;
    style.fillsCanvas = true;
    const FrameCompositor c({1920, 1080, 60}, style, {1440, 1080});  // scaled to 1920 × 1440
    struct Case {
        double cy, originY;
    };
    for (const Case& k : {Case{0, 0}, Case{1080, -360}, Case{540, -180}}) {
        const auto card = c.card({{720, k.cy}, 1});
        EXPECT_EQ(card.origin.x, 0);  // the filling axis sits exactly on the edge
        EXPECT_NEAR(card.w, 1920, 1e-9);
        EXPECT_NEAR(card.origin.y, k.originY, 1e-9) << k.cy;
    }
}

TEST(FrameCompositorCard, BlendsFromCentredToFollowing) {
    StyleSpec style;
    style.padding = 0;
    const FrameCompositor c({1920, 1080, 60}, style, {1920, 1080});
    // At the recording's top-left corner the following origin is 0 on both axes, so the origin
    // is the centred one scaled by (1 − weight).
    struct Case {
        double zoom, weight;
    };
    for (const Case& k :
         {Case{0.96, 0}, Case{1.0, 0.5}, Case{1.02, 0.84375}, Case{1.04, 1}, Case{2, 1}}) {
        const auto card = c.card({{0, 0}, k.zoom});
        const double centred = (1920 - card.w) / 2;
        if (std::abs(centred) > 1e-9) {
            EXPECT_NEAR(1 - card.origin.x / centred, k.weight, 1e-9) << k.zoom;
        } else {
            EXPECT_EQ(card.origin.x, 0);
        }
    }
    const auto zoomed = c.card({{0, 0}, 2});
    EXPECT_EQ(zoomed.origin.x, 0);
    EXPECT_EQ(zoomed.origin.y, 0);
    EXPECT_NEAR(zoomed.toOutput({100, 50}).x, 100 * zoomed.scale, 1e-9);
}

TEST(FrameCompositor, ShadowFallsUnderTheCardOnly) {
    const QImage source = solid(320, 180, Qt::red);
    struct Case {
        const char* what;
        double opacity, offset;
        bool darkBelow, darkAbove;
    };
    const Case cases[] = {
        {"default shadow falls below", 0.45, 24, true, false},
        {"no opacity, no shadow", 0, 24, false, false},
        {"a negative offset moves it up", 0.45, -24, false, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        StyleSpec style = plainStyle();
        style.padding = 0.15;
        style.shadowOpacity = k.opacity;
        style.shadowOffsetY = k.offset;
        style.shadowRadius = 20;
        FrameCompositor c({640, 360, 30}, style, {320, 180});
        const QImage frame = c.compose(source, {{160, 90}, 1});
        const auto card = c.card({{160, 90}, 1});
        const int x = static_cast<int>(card.origin.x + card.w / 2);
        const QColor below = frame.pixelColor(x, static_cast<int>(card.origin.y + card.h + 8));
        const QColor above = frame.pixelColor(x, static_cast<int>(card.origin.y - 8));
        EXPECT_EQ(below.red() < 250, k.darkBelow) << below.name().toStdString();
        EXPECT_EQ(above.red() < 250, k.darkAbove) << above.name().toStdString();
        EXPECT_EQ(frame.pixelColor(2, 2), QColor(Qt::white));  // far away: the background
        EXPECT_EQ(frame.pixelColor(x, static_cast<int>(card.origin.y + card.h / 2)),
                  QColor(Qt::red));
    }
    // A card covering the canvas casts nothing: its rounded corners show the plain background.
    StyleSpec fill = plainStyle();
    fill.fillsCanvas = true;
    FrameCompositor covering({640, 360, 30}, fill, {320, 180});
    const QImage frame = covering.compose(source, {{160, 90}, 1});
    EXPECT_EQ(frame.pixelColor(0, 0), QColor(Qt::white));
    EXPECT_EQ(frame.pixelColor(639, 359), QColor(Qt::white));
    EXPECT_EQ(frame.pixelColor(320, 359), QColor(Qt::red));
}

TEST(FrameCompositor, RoundedCornersShowTheBackground) {
    StyleSpec style = plainStyle("#0000FF");
    style.shadowOpacity = 0;
    style.cornerRadius = 30;
    FrameCompositor c({640, 360, 30}, style, {320, 180});
    const QImage frame = c.compose(solid(320, 180, Qt::red), {{160, 90}, 1});
    const auto card = c.card({{160, 90}, 1});
    const QColor corner =
        frame.pixelColor(static_cast<int>(card.origin.x + 2), static_cast<int>(card.origin.y + 2));
    EXPECT_EQ(corner, QColor(Qt::blue));
    const QColor edge = frame.pixelColor(static_cast<int>(card.origin.x + 2),
                                         static_cast<int>(card.origin.y + card.h / 2));
    EXPECT_EQ(edge, QColor(Qt::red));
}

// Zoomed in and clamped against the canvas edges, the card covers the canvas corners: its rounded
// corner there would leave a notch of background. Filling the canvas exactly, it keeps them.
TEST(FrameCompositor, ZoomedCardLeavesNoNotchInTheCanvasCorner) {
    StyleSpec style = plainStyle("#0000FF");
    style.shadowOpacity = 0;
    style.cornerRadius = 30;
    struct Case {
        const char* what;
        bool fills, blurred;
        Vec2 centre;
        double zoom;
        QPoint corner;
        QColor expected;
    };
    const Case cases[] = {
        {"zoomed to the top left", false, false, {0, 0}, 2, {0, 0}, Qt::red},
        {"zoomed to the bottom right", false, false, {320, 180}, 2, {639, 359}, Qt::red},
        {"zoomed to the top right, blurred", false, true, {320, 0}, 1.6, {639, 0}, Qt::red},
        {"filling the canvas exactly", true, false, {160, 90}, 1, {0, 0}, Qt::blue},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        StyleSpec s = style;
        s.fillsCanvas = k.fills;
        s.motionBlur = k.blurred;
        FrameCompositor c({640, 360, 30}, s, {320, 180});
        std::optional<FrameCompositor::Motion> motion;
        if (k.blurred) motion = FrameCompositor::Motion{4, 0, 0};
        const QImage frame = c.compose(solid(320, 180, Qt::red), {k.centre, k.zoom}, {}, motion);
        EXPECT_EQ(frame.pixelColor(k.corner).name(), k.expected.name());
    }
}

TEST(FrameCompositor, MotionBlurThresholds) {
    const QImage source = recording(640, 360);
    StyleSpec style = plainStyle();
    style.motionBlur = true;
    FrameCompositor c({640, 360, 30}, style, {640, 360});
    const CameraRig::State camera{{320, 180}, 1.5};
    const QImage still = c.compose(source, camera).copy();
    struct Case {
        const char* what;
        FrameCompositor::Motion motion;
        bool blurred;
    };
    const Case cases[] = {
        {"a move of exactly 1.2 px", {1.2 * std::cos(0.3), 1.2 * std::sin(0.3), 0}, false},
        {"a zoom of exactly 1.5 px", {0, 0, 1.5}, false},
        {"a fast pan", {30, 0, 0}, true},
        {"a fast zoom", {0, 0, 20}, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(c.compose(source, camera, {}, k.motion) != still, k.blurred);
    }
    style.motionBlur = false;
    FrameCompositor off({640, 360, 30}, style, {640, 360});
    EXPECT_EQ(off.compose(source, camera, {}, FrameCompositor::Motion{30, 30, 20}), still);
}

// A blur averages the recording clamped to its extent and is cropped back to the card: a plain
// recording comes out as it went in, with sharp opaque edges, whether the card sits inside the
// canvas or runs off it, whatever the motion.
TEST(FrameCompositor, MotionBlurKeepsTheCardsEdgesSharp) {
    StyleSpec style = plainStyle("#0000FF");
    style.motionBlur = true;
    style.cornerRadius = 12;
    FrameCompositor c({640, 360, 30}, style, {320, 180});
    const QImage source = solid(320, 180, QColor(200, 30, 40));
    const FrameCompositor::Motion still{1, 0, 1};  // under both thresholds
    const FrameCompositor::Motion moves[] = {{30, 10, 0}, {-8, 25, 0}, {0, 0, 20}, {14, 6, 4}};
    for (const CameraRig::State camera :
         {CameraRig::State{{160, 90}, 1}, CameraRig::State{{40, 30}, 2.5}}) {
        const QImage expected = c.compose(source, camera, {}, still).copy();
        for (const FrameCompositor::Motion& m : moves) {
            SCOPED_TRACE(::testing::Message() << "zoom " << camera.zoom << " motion " << m.dx
                                              << ", " << m.dy << ", " << m.zoomPx);
            EXPECT_EQ(c.compose(source, camera, {}, m), expected);
        }
    }
}

TEST(FrameCompositor, BackgroundLuminanceProbe) {
    struct Case {
        const char* colour;
        bool light;
    };
    // #999999 averages exactly 0.6: not light.
    for (const Case& k : {Case{"#FFFFFF", true}, Case{"#000000", false}, Case{"#999999", false},
                          Case{"#9A9A9A", true}}) {
        FrameCompositor c({64, 36, 30}, plainStyle(k.colour), {64, 36});
        EXPECT_EQ(c.backgroundIsLight(), k.light) << k.colour;
    }
}

TEST(FrameCompositor, LabelsAreRasterisedOnceAndCaptionsAreBounded) {
    FrameCompositor c({640, 360, 30}, plainStyle(), {320, 180});
    const qint64 first = c.chipImage("Ctrl+S").cacheKey();
    EXPECT_EQ(c.chipImage("Ctrl+S").cacheKey(), first);
    for (int i = 0; i < 201; ++i) c.captionImage("caption " + std::to_string(i));
    EXPECT_EQ(c.captionCacheSize(), 201u);
    c.captionImage("the 202nd");
    EXPECT_EQ(c.captionCacheSize(), 1u);
}

TEST(FrameCompositor, FramesHandedOutAreNeverReusedUnderTheCaller) {
    FrameCompositor c({320, 180, 30}, plainStyle(), {320, 180});
    const TextCard card{"Ship it", std::nullopt, 2.2, "classic", "#7C6CFF"};
    // Card frames come from the same pool as content frames.
    const QImage first = c.compose(solid(320, 180, Qt::red), {{160, 90}, 1});
    const QImage snapshot = first.copy();
    const QImage cardFrame = c.composeCard(card, 0.5);
    const QImage cardSnapshot = cardFrame.copy();
    c.compose(solid(320, 180, Qt::green), {{160, 90}, 1});
    c.composeCard(card, 0);
    EXPECT_EQ(first, snapshot);
    EXPECT_EQ(cardFrame, cardSnapshot);
}

// Whatever a compositor keeps from frame to frame (the shadowed backdrop of a card that stays put,
// its pool of buffers, some still held by the caller) must never show: every frame equals the same
// frame composed by a fresh compositor.
TEST(FrameCompositor, ASequenceComposesLikeFreshFrames) {
    StyleSpec style = plainStyle("#3050A0");
    style.padding = 0.1;
    style.shadowOpacity = 0.5;
    style.shadowRadius = 16;
    const QImage source = recording(320, 180);
    const CameraRig::State wide{{160, 90}, 1}, nearer{{140, 80}, 1.1}, covering{{200, 120}, 3};
    const CameraRig::State sequence[] = {wide, wide,     wide, nearer, nearer,
                                         wide, covering, wide, wide};
    FrameCompositor running({320, 180, 30}, style, {320, 180});
    std::vector<std::pair<QImage, QImage>> held;  // still held by the caller, and a copy
    for (std::size_t i = 0; i < std::size(sequence); ++i) {
        SCOPED_TRACE(i);
        const QImage frame = running.compose(source, sequence[i]);
        FrameCompositor fresh({320, 180, 30}, style, {320, 180});
        EXPECT_EQ(frame, fresh.compose(source, sequence[i]));
        if (i % 2) held.emplace_back(frame, frame.copy());
    }
    for (const auto& [frame, copy] : held) EXPECT_EQ(frame, copy);
}

// A proxy, smaller than the recorded size, stands for the whole recorded frame: framed, zoomed
// and with its rounded corners and motion blur it lands where the recording itself would, also
// when its two sides shrank by different ratios.
TEST(FrameCompositor, ASmallerSourceIsDrawnAtTheRecordedSize) {
    const QImage full = recording(640, 360);
    StyleSpec blurring = plainStyle("#202020");
    blurring.motionBlur = true;
    const struct {
        const char* name;
        CameraRig::State camera;
        StyleSpec style;
        std::optional<FrameCompositor::Motion> motion;
    } cases[] = {
        {"framed", {{320, 180}, 1}, plainStyle("#202020"), std::nullopt},
        {"zoomed past the canvas", {{200, 120}, 2.2}, plainStyle("#202020"), std::nullopt},
        {"blurred", {{320, 180}, 1.3}, blurring, FrameCompositor::Motion{12, 4, 3}},
    };
    for (const QSize small : {QSize(320, 180), QSize(320, 120)}) {
        const QImage proxy = full.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            FrameCompositor compositor({640, 360, 30}, c.style, {640, 360});
            const QImage expected = compositor.compose(full, c.camera, {}, c.motion).copy();
            const QImage fromProxy = compositor.compose(proxy, c.camera, {}, c.motion);
            ASSERT_EQ(fromProxy.size(), expected.size());
            int off = 0;
            for (int y = 0; y < expected.height(); ++y)
                for (int x = 0; x < expected.width(); ++x) {
                    const QRgb a = expected.pixel(x, y), b = fromProxy.pixel(x, y);
                    off += std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                     std::abs(qBlue(a) - qBlue(b))}) > 40;
                }
            // Only the edges of the recording's shapes, resampled twice, may differ.
            EXPECT_LT(off, expected.width() * expected.height() / 50) << small.height();
        }
    }
}

TEST(FrameCompositor, CardFramesFadeOverTheBackground) {
    FrameCompositor c({480, 270, 30}, plainStyle("#101218"), {1920, 1080});
    const TextCard card{"Ship it", std::string("in three steps"), 2.2, "classic", "#7C6CFF"};
    EXPECT_EQ(c.composeCard(card, 0), c.background());
    EXPECT_NE(c.composeCard(card, 0.5), c.background());
    EXPECT_EQ(c.composeCard(card, 1), c.background());
}

// A segmenter that finds a person in the left half of every picture.
class LeftHalfPerson final : public PersonSegmenter {
  public:
    std::optional<QImage> segment(const QImage& picture) override {
        QImage mask(picture.size(), QImage::Format_Grayscale8);
        mask.fill(0);
        QPainter(&mask).fillRect(0, 0, picture.width() / 2, picture.height(), Qt::white);
        return mask;
    }
};

QImage webcamPicture() {
    QImage image = solid(320, 240, QColor(200, 170, 140));
    QPainter p(&image);
    for (int x = 0; x < 320; x += 8) p.fillRect(x, 0, 4, 240, QColor(40, 90, 60));  // a busy room
    p.setBrush(QColor(240, 200, 170));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(110, 110), 45, 55);  // the speaker, on the left
    return image;
}

// A window take's pointer outside the window: nothing of it is drawn, not even the part of the
// sprite that would reach over the card; on the picture, or on its very edge, it is.
TEST(FrameCompositor, ThePointerShowsOnlyOverTheRecordedPicture) {
    const struct {
        const char* label;
        Vec2 pos;
        bool drawn;
    } cases[] = {
        {"middle", {160, 90}, true},
        {"top-left corner", {0, 0}, true},
        {"bottom-right edge", {320, 180}, true},
        {"left of the window", {-6, 90}, false},
        {"above it", {160, -4}, false},
        {"right of it", {326, 90}, false},
        {"below it", {160, 190}, false},
    };
    for (const char* pointer : {"system", "circle"}) {
        StyleSpec style = plainStyle("#203040");
        style.padding = 0.1;
        style.cursorStyle = pointer;
        FrameCompositor c({480, 270, 30}, style, {320, 180});
        const QImage bare = c.compose(recording(320, 180), {{160, 90}, 1}).copy();
        for (const auto& k : cases) {
            SCOPED_TRACE(std::string(pointer) + ", " + k.label);
            FrameCompositor::Overlays o;
            o.cursor = FrameCompositor::CursorState{k.pos, "arrow", 0, 1};
            const QImage frame = c.compose(recording(320, 180), {{160, 90}, 1}, o);
            EXPECT_EQ(frame != bare, k.drawn);
        }
    }
}

TEST(FrameCompositorGolden, BareFrame) {
    StyleSpec style;
    FrameCompositor c({480, 270, 30}, style, {960, 540});
    mirvo::testing::expectMatchesGolden(c.compose(recording(960, 540), {{480, 270}, 1}),
                                        "compositor-bare.png");
}

TEST(FrameCompositorGolden, EveryOverlay) {
    StyleSpec style;
    style.background = Bg::gradient({"#FF7E5F", "#FEB47B"}, 60);
    FrameCompositor c({480, 270, 30}, style, {960, 540});
    FrameCompositor::Overlays o;
    // A click on the blue button: its ripple, a fading older one and the hand over it.
    o.cursor = FrameCompositor::CursorState{{200, 165}, "pointingHand", 0.3, 1};
    o.ripples = {{{190, 160}, 0.35}, {{260, 150}, 0.7}};
    o.keystroke = FrameCompositor::Label{"Ctrl+Shift+P", 1};
    o.caption = FrameCompositor::Label{"Open the command palette", 1};
    o.chapter = FrameCompositor::Label{"Setup", 0.8};
    WebcamPlan plan;
    plan.corner = "bottomRight";
    plan.size = 0.28;
    o.webcam = FrameCompositor::Webcam{webcamPicture(), plan};
    mirvo::testing::expectMatchesGolden(c.compose(recording(960, 540), {{320, 220}, 1.0}, o),
                                        "compositor-overlays.png");
}

TEST(FrameCompositorGolden, BubbleWithInjectedMatte) {
    StyleSpec style = plainStyle("#1C1E24");
    FrameCompositor c({480, 270, 30}, style, {960, 540},
                      std::make_unique<PersonMatte>(std::make_unique<LeftHalfPerson>()));
    FrameCompositor::Overlays o;
    WebcamPlan plan;
    plan.corner = "topLeft";
    plan.size = 0.6;
    plan.shape = "rounded";
    plan.roundness = 0.22;
    plan.blurBackground = true;
    plan.enhance = true;
    plan.mirror = true;
    o.webcam = FrameCompositor::Webcam{webcamPicture(), plan};
    const QImage frame = c.compose(recording(960, 540), {{480, 270}, 1}, o);
    mirvo::testing::expectMatchesGolden(frame, "compositor-bubble-matte.png");
}

}  // namespace
