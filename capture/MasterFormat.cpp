#include "MasterFormat.h"

#include <QImage>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <future>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "MasterMovieWriter.h"

namespace mirvo::capture {

namespace {

// A screen full of text, as a scrolling terminal or a page of code shows: lines of one-pixel glyph
// strokes over light and dark panels, scrolled by `shift` rows. Text is what makes an intra
// encoder work hardest on a real screen; a picture of noise would rank the codecs the same way but
// make both look slower than any screen.
QImage screenLike(int width, int height, int shift) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        const int textY = y + shift;
        const bool textRow = textY % 18 < 12;
        for (int x = 0; x < width; ++x) {
            const bool dark = (x / 480 + y / 360) % 3 == 0;
            const std::uint32_t h = (static_cast<std::uint32_t>(x) * 73856093u) ^
                                    (static_cast<std::uint32_t>(textY / 2) * 19349663u);
            const bool ink = textRow && x % 9 < 7 && (h >> 7) % 5 < 2;
            row[x] = dark ? (ink ? 0xff9cdcfeu : 0xff1e1e1eu) : (ink ? 0xff202020u : 0xfffafafau);
        }
    }
    return image;
}

}  // namespace

platform::VideoEncoderSettings masterEncoderSettings(const MasterFormat& format, int width,
                                                     int height) {
    platform::VideoEncoderSettings s;
    s.width = width;
    s.height = height;
    s.fps = 60;  // the most the stream delivers
    s.timeScale = kMasterTimeScale;
    s.fragmented = true;
    switch (format.codec) {
        case MasterFormat::Codec::proresLT:
            s.codec = platform::VideoEncoderSettings::Codec::proresLT;
            break;
        case MasterFormat::Codec::h264:
            s.codec = platform::VideoEncoderSettings::Codec::h264;
            // Every picture stands alone, as in ProRes: any one can be shown straight after a seek.
            s.intraOnly = true;
            s.h264Preset = "ultrafast";
            s.h264Quality = kMasterH264Quality;
            // A crash keeps what reached the file: x264's frame threads would hold back a picture
            // each, a third of a second's worth on a machine of eight cores.
            s.zeroLatency = true;
            break;
    }
    return s;
}

MasterFormat chooseMasterFormat(double frameRate, const MasterSpeed& picturesPerSecond) {
    using Codec = MasterFormat::Codec;
    const std::array<MasterFormat, 4> ladder = {{{Codec::proresLT, frameRate},
                                                 {Codec::proresLT, frameRate / 2},
                                                 {Codec::h264, frameRate},
                                                 {Codec::h264, frameRate / 2}}};
    std::optional<double> measured[2];
    for (const MasterFormat& format : ladder) {
        std::optional<double>& speed = measured[format.codec == Codec::h264];
        if (!speed) speed = picturesPerSecond(format.codec);
        if (*speed >= format.frameRate * kMasterHeadroom) return format;
    }
    // Nothing keeps up: half the rate in whichever codec was measured faster (at 3840x2160 x264's
    // threads, sharing each picture, can come out slower than ProRes's).
    return {*measured[1] >= *measured[0] ? Codec::h264 : Codec::proresLT, frameRate / 2};
}

double measureMasterSpeed(MasterFormat::Codec codec, int width, int height,
                          const std::filesystem::path& scratch) {
    using Clock = std::chrono::steady_clock;
    // Enough pictures to fill the encoder's threads and see them work, but no more than about
    // a quarter of a second's worth where the encoder is slow. The rate is taken over the second
    // half of the pictures, up to the last one's append, when the encoder is saturated: ProRes's
    // frame threads take their first pictures at once, one for each thread, and only then each as
    // fast as one is finished (x264, sharing each picture among its threads, takes each once it
    // is encoded). Counting up to the end of the flush, as this did, added a picture's latency to
    // a run of a dozen: on eight cores ProRes LT at 1920x1080 was measured at 45-75 a second where
    // it keeps up with 145.
    constexpr std::size_t kFewest = 6, kMost = 32;
    constexpr std::chrono::milliseconds kEnough{250};
    const QImage pictures[2] = {screenLike(width, height, 0), screenLike(width, height, 7)};
    std::vector<Clock::time_point> appended;
    {
        platform::VideoEncoder encoder(scratch, masterEncoderSettings({codec, 0}, width, height));
        const platform::EncoderPictures converter = encoder.pictures();
        const auto convert = [&](int i) {
            return std::async(std::launch::async, [&converter, &pictures, i] {
                return converter.convert(pictures[i % 2]);
            });
        };
        std::future<platform::EncoderPicture> next = convert(0);
        const Clock::time_point start = Clock::now();
        while (appended.size() < kMost &&
               (appended.size() < kFewest || Clock::now() - start < kEnough)) {
            const platform::EncoderPicture picture = next.get();
            const int index = static_cast<int>(appended.size());
            next = convert(index + 1);
            encoder.append(picture, std::int64_t(index) * kMasterTimeScale / 60);
            appended.push_back(Clock::now());
        }
        next.wait();
        encoder.finish();
    }
    std::error_code ignored;
    std::filesystem::remove(scratch, ignored);
    const std::size_t from = appended.size() / 2;
    const double seconds =
        std::chrono::duration<double>(appended.back() - appended[from - 1]).count();
    return seconds > 0 ? static_cast<double>(appended.size() - from) / seconds : 0;
}

MasterMeasurement measureMaster(int width, int height, double frameRate,
                                const std::filesystem::path& scratch) {
    MasterMeasurement m{width, height, frameRate, {}, 0, 0};
    m.format = chooseMasterFormat(frameRate, [&](MasterFormat::Codec codec) {
        double& speed = codec == MasterFormat::Codec::h264 ? m.h264Speed : m.proresSpeed;
        try {
            speed = measureMasterSpeed(codec, width, height, scratch);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "warning: the master's encoder cannot run: %s\n", e.what());
        }
        return speed;
    });
    return m;
}

std::unique_ptr<MasterSink> makeMeasuredMasterSink(const std::filesystem::path& file, int width,
                                                   int height, double frameRate,
                                                   const MasterMeasuredAhead& ahead) {
    std::optional<MasterMeasurement> measured;
    if (ahead.valid()) {
        try {
            const MasterMeasurement& m = ahead.get();
            if (m.width == width && m.height == height && m.frameRate == frameRate) measured = m;
        } catch (const std::exception&) {
            // Measured again below, where a failure is told.
        }
    }
    // Measured in a file of its own beside the master: the master's name stands for a take under
    // way (waited for, recovered after a crash), and a take cut off while measuring would leave
    // the measurement's made-up pictures in its place.
    if (!measured)
        measured =
            measureMaster(width, height, frameRate, file.parent_path() / ".master-measure.mov");
    const MasterFormat& format = measured->format;
    if (format != MasterFormat{MasterFormat::Codec::proresLT, frameRate})
        std::fprintf(
            stderr,
            "master: %s at %.0f pictures a second; ProRes LT encodes %.0f a second here "
            "at %dx%d%s\n",
            format.codec == MasterFormat::Codec::h264 ? "H.264" : "ProRes LT", format.frameRate,
            measured->proresSpeed, width, height,
            format.codec == MasterFormat::Codec::h264
                ? (", H.264 " + std::to_string(static_cast<int>(measured->h264Speed))).c_str()
                : "");
    return makeMasterMovieSink(file, width, height, format);
}

}  // namespace mirvo::capture
