#include "GIFExporter.h"

#include <QImage>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <system_error>

#include "core/Error.h"
#include "core/FileIO.h"
#include "platform/media/GifEncoder.h"
#include "platform/media/MediaError.h"
#include "platform/media/VideoDecoder.h"

namespace mirvo::GIFExporter {

namespace {

// The decoder always says why it cannot start, so the "reader does not start" code (31) never
// arises here: its error passes up instead.
constexpr int kNoVideoTrack = 30;
constexpr int kCannotCreate = 32;
constexpr int kCannotFinalize = 33;
constexpr int kNoFrames = 34;
constexpr int kCannotRender = 35;

[[noreturn]] void failToFinalize() {
    throw Error(kCannotFinalize, "could not finalize GIF");
}

platform::VideoDecoder openVideo(const std::filesystem::path& video) {
    try {
        return platform::VideoDecoder(video);
    } catch (const platform::MediaError& e) {
        if (e.streamNotFound()) throw Error(kNoVideoTrack);
        throw;
    }
}

// A frame as the GIF shows it: made `scale` times as large when that is below 1, keeping its
// aspect; the size rounds to whole pixels, at least one.
QImage rendered(const QImage& frame, double scale) {
    if (frame.isNull()) throw Error(kCannotRender);
    if (!(scale < 1)) return frame;
    const auto scaled = [scale](int side) {
        return std::max(1, static_cast<int>(std::lround(side * scale)));
    };
    // Qt's smooth downscaling averages every source pixel under each output pixel.
    QImage out = frame.scaled(scaled(frame.width()), scaled(frame.height()), Qt::IgnoreAspectRatio,
                              Qt::SmoothTransformation);
    if (out.isNull()) throw Error(kCannotRender);
    return out;
}

// Reads the video once and hands each selected frame, scaled, to `destination`; returns how many
// were selected. The clock moves on by exactly one period per selected frame, whatever that
// frame's own time: after a late start or a gap the frames that follow are taken one after
// another until the clock has caught up. A reading error ends the pass like the end of the video.
int samplePass(const std::filesystem::path& video, double fps, double maxWidth,
               const std::function<void(const QImage&)>& destination) {
    platform::VideoDecoder decoder = openVideo(video);
    const double scale = maxWidth / decoder.size().width();
    const double period = 1 / fps;
    int count = 0;
    double next = 0;
    while (const std::optional<platform::DecodedFrame> frame = decoder.next()) {
        if (frame->time < next) continue;
        destination(rendered(frame->image, scale));
        next += period;
        ++count;
    }
    return count;
}

}  // namespace

void exportGif(const std::filesystem::path& video, const std::filesystem::path& gif, double fps,
               double maxWidth) {
    platform::GifEncoder encoder(partialPath(gif), fps);

    // The count pass gathers the palette as well; nothing is written before it has succeeded.
    const int count =
        samplePass(video, fps, maxWidth, [&](const QImage& frame) { encoder.addToPalette(frame); });
    if (count < 1) throw Error(kNoFrames, "no frames to export");

    // The partial file beside the GIF: deleted unless the finished GIF is moved over the old one.
    ScratchFile partial(partialPath(gif));
    if (!std::ofstream(partial.path(), std::ios::binary | std::ios::trunc)) throw Error(kCannotCreate);
    encoder.beginFrames();
    const int written =
        samplePass(video, fps, maxWidth, [&](const QImage& frame) { encoder.append(frame); });
    if (written != count) failToFinalize();
    try {
        encoder.finish();
    } catch (const platform::MediaError&) {
        failToFinalize();
    }
    partial.moveTo(gif);
}

}  // namespace mirvo::GIFExporter
