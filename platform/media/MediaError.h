#pragma once
// FFmpeg failures, raised as exceptions that carry FFmpeg's own error code and text together with
// what was being done ("open codec: Invalid data found when processing input").
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace mirvo::platform {

class MediaError : public std::runtime_error {
  public:
    // what() is "<context>: <FFmpeg's text for averror>".
    MediaError(int averror, std::string_view context);
    // The negative AVERROR code.
    int code() const noexcept { return m_code; }
    // Whether the file holds no stream of the kind that was asked for (AVERROR_STREAM_NOT_FOUND).
    bool streamNotFound() const noexcept;

  private:
    int m_code;
};

// The file opened, but decoding, encoding or joining could not start in it: no decoder or encoder
// for it, the codec refused its settings, or the container refused its header. Callers that must
// tell "cannot start" from "cannot open or read the file" catch this one first.
class MediaStartError : public MediaError {
  public:
    using MediaError::MediaError;
};

// AVERROR_STREAM_NOT_FOUND, for callers that do not include FFmpeg: the file holds no stream of
// the kind asked for.
inline constexpr int kStreamNotFound = -0x525453F8;

// rc itself when it is not negative; otherwise throws MediaError(rc, context).
int checkMedia(int rc, std::string_view context);
// rc itself when it is not negative; otherwise throws MediaStartError(rc, context).
int checkStart(int rc, std::string_view context);

// A file as error texts name it: in single quotes.
std::string quotedPath(const std::filesystem::path& file);

}  // namespace mirvo::platform
