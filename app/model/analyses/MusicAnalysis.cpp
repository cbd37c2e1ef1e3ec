#include "app/model/analyses/MusicAnalysis.h"

#include <cstdint>
#include <exception>
#include <vector>

#include "planner/BeatDetector.h"
#include "platform/media/AudioReader.h"

namespace mirvo::app {
namespace {

class DecodedMusic final : public MusicAnalysis {
  public:
    double duration(const std::filesystem::path& file) const override {
        try {
            // Counted by decoding rather than taken from the container, whose stated length may
            // be missing or wrong for a stream copied from anywhere; a window at a time, so a
            // long track never sits in memory.
            platform::AudioReader reader(file);
            std::vector<float> window(1 << 16);
            std::uint64_t frames = 0;
            while (const std::size_t n = reader.read(window)) frames += n;
            return reader.sampleRate() > 0
                       ? static_cast<double>(frames) / static_cast<double>(reader.sampleRate())
                       : 0;
        } catch (const std::exception&) {
            return 0;
        }
    }

    BeatGrid beatGrid(const std::filesystem::path& file) const override {
        return BeatDetector::analyze(file);
    }
};

}  // namespace

std::shared_ptr<MusicAnalysis> makeMusicAnalysis() {
    return std::make_shared<DecodedMusic>();
}

}  // namespace mirvo::app
