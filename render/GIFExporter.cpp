#include "GIFExporter.h"

#include <QImage>
#include <algorithm>
#include <cmath>
#include <functional>
#include <system_error>

#include "core/Error.h"
#include "core/FileIO.h"
#include "core/PathSafety.h"
#include "platform/media/GifEncoder.h"
#include "platform/media/MediaError.h"
#include "platform/media/VideoDecoder.h"

namespace mirvo::GIFExporter {

namespace {

constexpr int kNoVideoTrack = 30;
constexpr int kCannotStart = 31;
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
    } catch (const platform::MediaStartError& e) {
        throw Error(kCannotStart,
                    "could not start reading " + video.string() + " (" + e.what() + ")");
    } catch (const platform::MediaError& e) {
        if (e.streamNotFound()) throw Error(kNoVideoTrack, "no video track in " + video.string());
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

// Refuses, before anything is read or written, a GIF that would take the place of a folder or of
// the video it is made from.
void checkDestination(const std::filesystem::path& video, const std::filesystem::path& gif) {
    std::error_code ec;
    if (std::filesystem::is_directory(gif, ec))
        throw Error(kCannotCreate, "the GIF's location is a folder: " + gif.string());
    if (samePlace(gif, video))
        throw Error(kCannotCreate, "the GIF would replace its own video: " + gif.string());
}

// The partial file beside the GIF, under a name no other file has: deleted unless the finished
// GIF is moved over the old one.
ScratchFile createPartial(const std::filesystem::path& gif, ScratchJournal* journal) {
    try {
        return ScratchFile::createFresh(partialPath(gif), journal);
    } catch (const std::system_error& e) {
        throw Error(kCannotCreate, std::string("could not create the GIF (") + e.what() + ")");
    }
}

}  // namespace

void exportGif(const std::filesystem::path& video, const std::filesystem::path& gif, double fps,
               double maxWidth, ScratchJournal* journal) {
    checkDestination(video, gif);
    ScratchFile partial = createPartial(gif, journal);
    platform::GifEncoder encoder(partial.path(), fps);

    // The count pass gathers the palette as well; nothing is written before it has succeeded.
    const int count =
        samplePass(video, fps, maxWidth, [&](const QImage& frame) { encoder.addToPalette(frame); });
    if (count < 1) throw Error(kNoFrames, "no frames to export");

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
