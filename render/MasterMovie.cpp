#include "MasterMovie.h"

#include <algorithm>

#include "core/Error.h"
#include "platform/media/MediaError.h"
#include "platform/media/VideoDecoder.h"

namespace mirvo::MasterMovie {

namespace {

// The reader's error for a master without video, so that callers see one error for it.
template <typename Read>
auto readingMaster(const SessionBundle& bundle, Read read) {
    try {
        return read(bundle.screenMovieURL());
    } catch (const platform::MediaError& e) {
        if (e.streamNotFound())
            throw Error(1, "no video track in " + bundle.screenMovieURL().string());
        throw;
    }
}

}  // namespace

std::optional<double> picturesEnd(const SessionBundle& bundle) {
    return readingMaster(bundle, [](const std::filesystem::path& file) {
        return platform::VideoDecoder::picturesEnd(file);
    });
}

SessionMeta meta(const SessionBundle& bundle) {
    SessionMeta meta = bundle.meta;
    const QSize size = readingMaster(bundle, [](const std::filesystem::path& file) {
        return platform::VideoDecoder(file).size();
    });
    if (!size.isEmpty()) {
        meta.pixelWidth = size.width();
        meta.pixelHeight = size.height();
    }
    if (const std::optional<double> end = picturesEnd(bundle); end && *end < meta.duration)
        meta.duration = *end;
    return meta;
}

std::vector<SpeedSegment> endingAt(const std::vector<SpeedSegment>& segments, double end) {
    std::vector<SpeedSegment> kept;
    for (SpeedSegment s : segments) {
        if (!(s.sourceStart < end)) continue;
        s.sourceEnd = std::min(s.sourceEnd, end);
        kept.push_back(s);
    }
    return kept;
}

}  // namespace mirvo::MasterMovie
