#pragma once
// Makes sure a recording has its preview proxy: "proxy.mp4" in the bundle folder, a small H.264
// copy of the master "screen.mov" in which every frame is a key frame shown at the master's
// presentation time. Any thread. ensure() blocks while a build runs; for one bundle at most one
// build runs at a time, whoever asks, and builds for different bundles run side by side.
#include <QSize>
#include <filesystem>
#include <functional>
#include <stop_token>

namespace mirvo::app::ProxyStore {

// Codes of the mirvo::Error a build throws.
inline constexpr int kNoVideoTrack = 50;    // "screen.mov" holds no video stream
inline constexpr int kNoFrameWritten = 52;  // the master's video stream gave no picture
inline constexpr int kNoFrameBuffers = 53;  // "could not allocate frame buffers"
inline constexpr int kStopped = 54;         // the caller stopped waiting (the application quits)

// A build's progress, rising with each frame's presentation time up to 1; called on the build's
// own thread, never on the GUI thread.
using Progress = std::function<void(double)>;

// The path of "proxy.mp4" in `bundle`, built first when there is none, or when the one there does
// not read to its end (see platform::VideoDecoder::readsWhole), which is deleted. A proxy that
// reads is returned as it is, without progress; a built one reaches the disk before it takes its
// name. A caller that asks while a build for the bundle runs waits for that build and gets its
// result, with no progress; only the caller that started it gets progress. Throws mirvo::Error
// with the codes above; the error of the media layer when the master cannot be opened or read or
// the proxy cannot be written; std::system_error when it cannot be flushed to disk;
// std::filesystem's when the finished file cannot be moved into place. A failed build leaves no
// entry behind: the next call builds again.
//
// Once `stop` is asked for, the call throws mirvo::Error(kStopped) within a few hundredths of a
// second, whatever the build is doing, and hears no more progress (save a report already under
// way, so `progress` must hold what it uses); a build no caller waits for any more stops at its
// next frame and leaves no file.
std::filesystem::path ensure(const std::filesystem::path& bundle, const Progress& progress = {},
                             std::stop_token stop = {});

// The proxy's size for a master of `master` pixels: at most 960 wide, never larger than the
// master, both sides even (1920×1080 gives 960×540, 801×601 gives 800×600).
QSize proxySize(QSize master);

}  // namespace mirvo::app::ProxyStore
