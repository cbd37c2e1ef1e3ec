#pragma once
// What the master movie "screen.mov" is written as. ProRes 422 LT at the take's rate wherever this
// machine encodes it as fast as the screen can change. Where it cannot (two cores at 1920x1080 and
// 60 a second, most machines at 3840x2160), a take that kept whichever pictures the encoder had
// room for would be choppy, so the take starts, from a short measurement of the encoders on this
// machine, with the first of these that keeps up: ProRes LT at half the rate, H.264 at the take's
// rate, H.264 at half the rate; when none does, half the rate in whichever was measured faster. The
// H.264 master has every picture a key frame at a constant quality, written with x264's fastest
// preset; every reader of the master decodes it through FFmpeg as it does ProRes, and the bundle's
// files stay as they are.
#include <filesystem>
#include <functional>
#include <future>
#include <memory>

#include "platform/media/VideoEncoder.h"

namespace mirvo::capture {

class MasterSink;

struct MasterFormat {
    enum class Codec { proresLT, h264 };
    Codec codec = Codec::proresLT;
    // At most this many pictures a second; 0: as many as the take asks for.
    double frameRate = 0;
    bool operator==(const MasterFormat&) const = default;
};

// x264's constant rate factor of an H.264 master: on the capture bench's busy picture it came out
// as close to the source as ProRes LT at its quantiser (32.1 dB) in 70 % of ProRes's size.
inline constexpr int kMasterH264Quality = 12;
// A format keeps up when the encoder was measured this much faster than its rate: the grabs, the
// X server and the rest of the take share the cores with it.
inline constexpr double kMasterHeadroom = 1.25;

// The encoder's settings of a master of this size in `format`.
platform::VideoEncoderSettings masterEncoderSettings(const MasterFormat& format, int width,
                                                     int height);

// Pictures a second an encoder of the codec takes at the take's size, conversion included.
using MasterSpeed = std::function<double(MasterFormat::Codec)>;

// The format a take asking for `frameRate` pictures a second starts with (see above); each codec's
// speed is asked for at most once, and only when the format before it does not keep up.
MasterFormat chooseMasterFormat(double frameRate, const MasterSpeed& picturesPerSecond);

// Measures a master encoder on this machine as a take would run it (converted on one thread,
// encoded on the encoder's), on a few screen-like pictures of the size, into `scratch`, which is
// then removed; takes up to about a third of a second. Throws platform::MediaError when the encoder
// cannot run.
double measureMasterSpeed(MasterFormat::Codec codec, int width, int height,
                          const std::filesystem::path& scratch);

// What measuring the encoders found for a take of one size and rate.
struct MasterMeasurement {
    int width = 0, height = 0;
    double frameRate = 0;  // the take's
    MasterFormat format;
    double proresSpeed = 0, h264Speed = 0;  // pictures a second; 0: not measured, or cannot run
};

// Measures the encoders for a take of this size asking for `frameRate` pictures a second and
// chooses its master (chooseMasterFormat), in `scratch` (see measureMasterSpeed). An encoder whose
// measurement fails counts as keeping up with nothing. Takes up to about a second.
MasterMeasurement measureMaster(int width, int height, double frameRate,
                                const std::filesystem::path& scratch);

// A measurement begun before the take starts (while its countdown shows), so that the first
// picture does not wait for it; invalid when there is none.
using MasterMeasuredAhead = std::shared_future<MasterMeasurement>;

// The sink of "screen.mov" (`file`) for a take asking for `frameRate` pictures a second, in the
// format chosen from `ahead` when that was made for this size and rate, else from measurements
// made now into ".master-measure.mov" beside `file` (waiting for `ahead` first when it is still
// under way). A choice other than ProRes at the take's rate is told on standard error. Throws as
// makeMasterMovieSink.
std::unique_ptr<MasterSink> makeMeasuredMasterSink(const std::filesystem::path& file, int width,
                                                   int height, double frameRate,
                                                   const MasterMeasuredAhead& ahead = {});

}  // namespace mirvo::capture
