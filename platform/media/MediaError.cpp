#include "MediaError.h"

extern "C" {
#include <libavutil/error.h>
}

namespace mirvo::platform {

static_assert(kStreamNotFound == AVERROR_STREAM_NOT_FOUND);

namespace {

std::string describe(int averror, std::string_view context) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(averror, text, sizeof text);
    std::string out(context);
    out += ": ";
    out += text;
    return out;
}

}  // namespace

MediaError::MediaError(int averror, std::string_view context)
    : std::runtime_error(describe(averror, context)), m_code(averror) {}

bool MediaError::streamNotFound() const noexcept {
    return m_code == AVERROR_STREAM_NOT_FOUND;
}

std::string quotedPath(const std::filesystem::path& file) {
    // Appended piece by piece: GCC 12 warns (-Wrestrict) about "'" + std::string at -O3.
    std::string out(1, '\'');
    out += file.string();
    out += '\'';
    return out;
}

int checkMedia(int rc, std::string_view context) {
    if (rc < 0) throw MediaError(rc, context);
    return rc;
}

int checkStart(int rc, std::string_view context) {
    if (rc < 0) throw MediaStartError(rc, context);
    return rc;
}

}  // namespace mirvo::platform
