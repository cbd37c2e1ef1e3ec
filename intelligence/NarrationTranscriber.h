#pragma once
// The narration of a recording ("narration.wav" in its bundle) as timed phrases, cached in the
// bundle as "transcript.json". Words come from the on-device speech recogniser; where it is
// missing, fails or hears nothing, an energy detector finds the stretches of speech without
// words. Stateless: two calls for different bundles may run at once. Blocking; any thread.
// A call whose stop token stops ends soon (within the decoding of the piece under way, at most a
// fifteen-second utterance) by throwing Cancelled (core/Cancelled.h), and writes nothing.
#include <filesystem>
#include <stop_token>
#include <vector>

#include "core/SessionMeta.h"
#include "core/SideMediaPlans.h"
#include "platform/speech/SpeechRecognizer.h"

namespace mirvo::NarrationTranscriber {

// The transcript of the bundle: the cache when one decodes (returned as stored, an empty list
// included), else transcribed and written to the cache. A bundle without narration gives an
// empty list and nothing is written. Throws nothing but Cancelled.
std::vector<TranscriptSegment> loadOrTranscribe(
    const std::filesystem::path& bundleURL, const SessionMeta& meta,
    const platform::SpeechModel& model = platform::systemEnglishModel(), std::stop_token stop = {});

// "transcript.json" in the bundle folder.
std::filesystem::path cacheURL(const std::filesystem::path& bundleURL);

// The speech path, falling back to the energy detector when it fails or hears nothing, then
// clamped to [0, duration]. `offset` is where the file starts on the source time line. Throws
// nothing but Cancelled.
std::vector<TranscriptSegment> transcribe(
    const std::filesystem::path& audio, double offset, double duration,
    const platform::SpeechModel& model = platform::systemEnglishModel(), std::stop_token stop = {});

// One segment per stretch of speech that has words: from its first word's start to its last
// word's end, the words joined by spaces. Throws std::runtime_error when the model cannot be
// loaded or decoding fails, platform::MediaError when the file cannot be read, Cancelled.
std::vector<TranscriptSegment> speechTranscribe(
    const std::filesystem::path& audio, double offset,
    const platform::SpeechModel& model = platform::systemEnglishModel(), std::stop_token stop = {});

// The stretches of speech found by their loudness in 50 ms windows, with empty texts, in order.
// The file is streamed, never held whole. Throws platform::MediaError when it cannot be read.
std::vector<TranscriptSegment> energySegments(const std::filesystem::path& audio, double offset);

// Each segment cut to [0, duration] and kept only when longer than 0.15 s, in stable order of
// start.
std::vector<TranscriptSegment> clamped(std::vector<TranscriptSegment> segments, double duration);

}  // namespace mirvo::NarrationTranscriber
