#include "platform/media/RealFft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

#include "platform/media/MediaError.h"

namespace {

using mirvo::platform::MediaError;
using mirvo::platform::RealFft;

// x[n] = a cos(2 pi k n / N + theta) puts a N/2 e^(i theta) into bin k (a N cos theta at DC and
// Nyquist, which have no mirror), and nothing elsewhere: the unscaled textbook DFT.
TEST(RealFft, CosineLandsOnItsBinWithTextbookScale) {
    struct Case {
        int bin;
        double amplitude, theta;
    };
    const Case cases[] = {{37, 0.5, 0.3}, {1, 1.0, -1.2},  {511, 0.25, 2.0},
                          {0, 0.75, 0.0}, {512, 0.5, 0.0}, {200, 3.0, std::numbers::pi / 2}};
    constexpr int kN = 1024;
    RealFft fft(kN);  // one object for all cases: nothing may leak from one transform to the next
    ASSERT_EQ(fft.size(), kN);
    ASSERT_EQ(fft.input().size(), static_cast<std::size_t>(kN));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bin);
        for (int n = 0; n < kN; ++n)
            fft.input()[n] = static_cast<float>(
                c.amplitude * std::cos(2 * std::numbers::pi * c.bin * n / kN + c.theta));
        const auto bins = fft.forward();
        ASSERT_EQ(bins.size(), static_cast<std::size_t>(kN / 2 + 1));
        const bool unmirrored = c.bin == 0 || c.bin == kN / 2;
        const std::complex<double> expected =
            unmirrored ? std::complex<double>(c.amplitude * kN * std::cos(c.theta), 0)
                       : std::polar(c.amplitude * kN / 2, c.theta);
        const double tolerance = 1e-4 * c.amplitude * kN;
        for (int k = 0; k <= kN / 2; ++k) {
            const std::complex<double> got(bins[k].real(), bins[k].imag());
            const std::complex<double> want = k == c.bin ? expected : 0.0;
            ASSERT_LT(std::abs(got - want), tolerance) << "bin " << k << " got " << got;
        }
    }
}

TEST(RealFft, RefusesSizesWithoutARealTransform) {
    for (int size : {0, -4, 1, 1023}) {
        try {
            RealFft fft(size);
            ADD_FAILURE() << size << " was accepted";
        } catch (const MediaError& e) {
            EXPECT_NE(std::string(e.what()).find(std::to_string(size) + " points"),
                      std::string::npos)
                << e.what();
        }
    }
}

}  // namespace
