// A click ripple has to read on the light pages most clicks land on, not only on dark or
// saturated ones.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cstdlib>

#include "render/FrameCompositor.h"

namespace {

using namespace mirvo;

// The largest difference of one channel between two frames of the same size.
int largestDifference(const QImage& a, const QImage& b) {
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        const QRgb* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const QRgb* q = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            worst = std::max({worst, std::abs(qRed(p[x]) - qRed(q[x])),
                              std::abs(qGreen(p[x]) - qGreen(q[x])),
                              std::abs(qBlue(p[x]) - qBlue(q[x]))});
    }
    return worst;
}

TEST(RippleContrast, ShowsOnWhiteGreyAndDarkAlike) {
    // A recording of one colour filling a 1080p canvas, clicked in the middle; the ripple compared
    // with the same frame without it, through its life while it is strongest.
    struct Case {
        const char* name;
        QColor area;
    };
    const Case cases[] = {{"white", QColor(255, 255, 255)},
                          {"page white", QColor(246, 247, 250)},
                          {"mid grey", QColor(128, 128, 128)},
                          {"dark", QColor(30, 32, 38)}};
    StyleSpec style;
    style.fillsCanvas = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage recording(1920, 1080, QImage::Format_ARGB32_Premultiplied);
        recording.fill(c.area);
        FrameCompositor compositor({1920, 1080, 60}, style, recording.size());
        const CameraRig::State camera{{960, 540}, 1};
        const QImage plain = compositor.compose(recording, camera).copy();
        for (const double progress : {0.0, 0.15, 0.3}) {
            FrameCompositor::Overlays overlays;
            overlays.ripples = {{{960, 540}, progress}};
            const QImage rippled = compositor.compose(recording, camera, overlays);
            EXPECT_GE(largestDifference(plain, rippled), 24) << "progress " << progress;
        }
    }
}

}  // namespace
