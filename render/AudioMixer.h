#pragma once
// The soundtrack of an edited video: the music bed with gain, fades and ducking, narration and
// system audio laid where the edit plays at normal speed, click and whoosh effects, summed into
// one stereo signal at 44,100 Hz and softly limited; written as AAC and joined to the video.
// Stateless but for the two effect tables (built once); safe on any thread.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "core/EditPlan.h"

namespace mirvo::AudioMixer {

constexpr double kSampleRate = 44100;

struct Stereo {
    std::vector<float> left;
    std::vector<float> right;
};

const std::vector<float>& clickSFX();   // 2,646 samples
const std::vector<float>& whooshSFX();  // 16,758 samples

// The whole file at 44,100 Hz, two channels. Throws the platform's error; mirvo::Error(11) or
// (12) when the decode or conversion buffer cannot be had.
Stereo loadStereo(const std::filesystem::path& file);

// trunc(duration × 44,100) samples per channel; absent below one sample. A music, narration or
// system-audio file that is not where the plan says is taken from the bundle by its file name.
// Throws when such a file cannot be read.
std::optional<Stereo> mix(const EditPlan& plan, double duration,
                          const std::filesystem::path& bundle);

// Adds a side track (narration or system audio) into the mix where the edit plays at speed 1.
void overlaySegmentTrack(const NarrationPlan& track, const EditPlan& plan,
                         const std::filesystem::path& bundle, Stereo& mix);

// Finds out, without mixing, whether the music, narration and system-audio files the plan names
// open and decode as sound (first samples only). Throws as mix() would for such a file.
void checkSources(const EditPlan& plan, const std::filesystem::path& bundle);

// Writes the mix as AAC (256 kb/s) in an M4A file; nothing when the mix is absent. Throws.
void renderSoundtrack(const EditPlan& plan, double duration, const std::filesystem::path& bundle,
                      const std::filesystem::path& destination);

// `bins` peak levels of the mix for the timeline; empty on any failure or once `cancel` is set.
// Made from the sources' outlines (see SoundEnvelope), never the mix itself: each bin holds at
// least the mix's peak there and at most the limited sum of the sources' peaks; a few megabytes
// for an hour.
std::vector<float> waveform(const EditPlan& plan, double duration,
                            const std::filesystem::path& bundle, int bins,
                            const std::atomic<bool>* cancel = nullptr);

// Joins the video-only movie and the soundtrack into an MPEG-4 file without re-encoding; the audio
// is cut to the video's length. mirvo::Error(13) when an input lacks its stream, (14) when the
// destination cannot take the two streams, each with the platform's text in brackets; else
// throws the platform's error. The inputs are left as they are.
void mux(const std::filesystem::path& video, const std::filesystem::path& audio,
         const std::filesystem::path& destination);

}  // namespace mirvo::AudioMixer
