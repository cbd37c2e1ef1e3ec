#pragma once
// Compares a rendered picture with a reviewed PNG in tests/golden, within a tolerance: a channel may
// differ by up to `channelTolerance`, and at most `pixelShare` of the pixels may differ more.
// MIRVO_UPDATE_GOLDEN=1 rewrites the file instead (look at it before committing).
#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace mirvo::testing {

inline void expectMatchesGolden(const QImage& actual, const std::string& name,
                                int channelTolerance = 3, double pixelShare = 0.002) {
    const std::filesystem::path file = std::filesystem::path(MIRVO_RENDER_GOLDEN_DIR) / name;
    const QImage rgba = actual.convertToFormat(QImage::Format_RGBA8888);
    if (std::getenv("MIRVO_UPDATE_GOLDEN")) {
        std::filesystem::create_directories(file.parent_path());
        ASSERT_TRUE(rgba.save(QString::fromStdString(file.string()), "PNG"));
        GTEST_SKIP() << "rewrote " << file;
    }
    QImage expected;
    ASSERT_TRUE(expected.load(QString::fromStdString(file.string()))) << "missing " << file;
    expected = expected.convertToFormat(QImage::Format_RGBA8888);
    ASSERT_EQ(expected.size(), rgba.size()) << file;
    long differing = 0;
    int worst = 0;
    for (int y = 0; y < rgba.height(); ++y) {
        const uchar* a = rgba.constScanLine(y);
        const uchar* e = expected.constScanLine(y);
        for (int x = 0; x < rgba.width() * 4; x += 4) {
            int d = 0;
            for (int c = 0; c < 4; ++c) d = std::max(d, std::abs(int(a[x + c]) - int(e[x + c])));
            worst = std::max(worst, d);
            if (d > channelTolerance) ++differing;
        }
    }
    const double share = double(differing) / (double(rgba.width()) * rgba.height());
    EXPECT_LE(share, pixelShare) << name << ": " << differing << " pixels differ (worst channel "
                                 << worst << ")";
}

}  // namespace mirvo::testing
