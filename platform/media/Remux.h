#pragma once
// Joins streams of two media files into one MPEG-4 file by stream copy. Blocking; any thread.
#include <filesystem>

namespace mirvo::platform {

// Writes an MPEG-4 file at `destination` (replacing any file there) with the first video stream
// of `video` and the first audio stream of `audio`, their packets copied unchanged. Audio that
// plays past the end of the video is left out, so the result is never longer than the video.
// Throws MediaError naming the file: for an input without its stream with streamNotFound(),
// checked before the destination is touched (the video first); MediaStartError when the
// destination cannot take the two streams (its header refused). On any failure no destination
// file remains.
void remux(const std::filesystem::path& video, const std::filesystem::path& audio,
           const std::filesystem::path& destination);

}  // namespace mirvo::platform
