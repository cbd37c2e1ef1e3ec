#include "capture/MasterFormat.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace mirvo::capture {
namespace {

namespace fs = std::filesystem;
using Codec = MasterFormat::Codec;

// The format follows from the encoders' measured speeds: ProRes at the take's rate wherever it
// keeps up with room to spare, then ProRes at half the rate, then H.264, and where none keeps up
// the faster at half the rate; H.264 is only measured when ProRes does not keep up even at half
// the rate.
TEST(MasterFormat, ProResIsKeptWhereItKeepsUpAndALighterMasterChosenWhereNot) {
    struct Case {
        const char* name;
        double rate, prores, h264;  // asked for, and the measured pictures a second
        MasterFormat expected;
        bool h264Measured;
    };
    const Case cases[] = {
        {"fast machine", 60, 140, 300, {Codec::proresLT, 60}, false},
        {"just fast enough", 60, 75, 300, {Codec::proresLT, 60}, false},
        {"two cores at 1080p", 60, 45, 150, {Codec::proresLT, 30}, false},
        {"too slow for half the rate", 60, 30, 150, {Codec::h264, 60}, true},
        {"H.264 only at half the rate", 60, 20, 50, {Codec::h264, 30}, true},
        {"nothing keeps up", 60, 5, 10, {Codec::h264, 30}, true},
        {"nothing keeps up, ProRes the faster", 60, 12, 8, {Codec::proresLT, 30}, true},
        {"an encoder that cannot run", 60, 0, 0, {Codec::h264, 30}, true},
        {"a take at 30", 30, 40, 0, {Codec::proresLT, 30}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Codec> asked;
        const MasterFormat chosen = chooseMasterFormat(c.rate, [&](Codec codec) {
            asked.push_back(codec);
            return codec == Codec::proresLT ? c.prores : c.h264;
        });
        EXPECT_EQ(chosen, c.expected);
        std::vector<Codec> expectedAsked = {Codec::proresLT};
        if (c.h264Measured) expectedAsked.push_back(Codec::h264);
        EXPECT_EQ(asked, expectedAsked);
    }
}

// Both encoders run here and are measured as taking pictures; the scratch movie is gone after.
TEST(MasterFormat, MeasuringAnEncoderGivesItsSpeedAndLeavesNoFile) {
    const fs::path scratch =
        fs::temp_directory_path() / ("mirvo_master_measure_" + std::to_string(::getpid()) + ".mov");
    for (const Codec codec : {Codec::proresLT, Codec::h264}) {
        SCOPED_TRACE(codec == Codec::h264 ? "H.264" : "ProRes");
        EXPECT_GT(measureMasterSpeed(codec, 160, 90, scratch), 0);
        EXPECT_FALSE(fs::exists(scratch));
    }
}

}  // namespace
}  // namespace mirvo::capture
