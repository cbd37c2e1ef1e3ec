#include "MasterMovie.h"

#include <algorithm>

#include "core/Error.h"
#include "platform/media/MediaError.h"
#include "platform/media/VideoDecoder.h"
#include "render/SourceReader.h"

namespace mirvo::MasterMovie {

std::optional<double> picturesEnd(const SessionBundle& bundle) {
    return readingVideo(bundle.screenMovieURL(), [](const std::filesystem::path& file) {
        return platform::VideoDecoder::picturesEnd(file);
    });
}

SessionMeta meta(const SessionBundle& bundle) {
    SessionMeta meta = bundle.meta;
    const QSize size = readingVideo(bundle.screenMovieURL(), [](const std::filesystem::path& file) {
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
