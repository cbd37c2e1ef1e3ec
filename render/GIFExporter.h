#pragma once
// Turns a finished video (as a rule the exported MP4) into an animated GIF that loops for ever.
// Stateless; runs on the caller's thread (a background task) to its end, without cancellation.
#include <filesystem>

namespace mirvo {
class ScratchJournal;
}

namespace mirvo::GIFExporter {

// Writes the GIF at `gif` from `video`'s first video stream: one frame every 1 / fps seconds of
// the video, each the first frame at or after its time, scaled down uniformly to at most
// `maxWidth` pixels wide (never up). The video is read twice: once to count the frames and
// gather their colours into the palette, once to write them. A file at `gif` is replaced only by
// a complete GIF; whatever fails leaves it as it was.
// Throws mirvo::Error: 30 the video has no video stream, 31 its decoder cannot start, 32 the GIF
// cannot be created (also refused, before anything is read, when its location is a folder or the
// video itself), 33 "could not finalize GIF", 34 "no frames to export", 35 a frame cannot be
// rendered. The platform's errors (the video cannot be opened or read) pass up unchanged.
// Given a journal, the partial GIF is listed there while it is written.
void exportGif(const std::filesystem::path& video, const std::filesystem::path& gif, double fps,
               double maxWidth, ScratchJournal* journal = nullptr);

}  // namespace mirvo::GIFExporter
