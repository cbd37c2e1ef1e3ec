#include "capture/MasterFormat.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "capture/MasterMovieWriter.h"
#include "core/tests/TempDir.h"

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

// A take whose encoders were measured ahead (during its countdown) starts with that choice when it
// was made for the take's size and rate, waiting for it when it is still under way; otherwise it
// measures at its start as before. A small take measured now keeps ProRes at its rate; the choice
// made ahead here is one no measurement of so small a picture would make.
TEST(MasterFormat, AMeasurementMadeAheadIsUsedWhereItFitsTheTake) {
    const MasterFormat lighter{Codec::h264, 30};
    struct Case {
        const char* name;
        int width, height;
        double rate;
        bool ready;
        double expectedRate;
    };
    const Case cases[] = {
        {"made for this take", 64, 48, 60, true, 30},
        {"still under way", 64, 48, 60, false, 30},
        {"another size", 96, 48, 60, true, 60},
        {"another rate", 64, 48, 30, true, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir dir;
        std::promise<MasterMeasurement> promise;
        const MasterMeasuredAhead ahead = promise.get_future().share();
        std::thread late;
        const MasterMeasurement made{c.width, c.height, c.rate, lighter, 20, 40};
        if (c.ready)
            promise.set_value(made);
        else
            late = std::thread([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                promise.set_value(made);
            });
        const std::unique_ptr<MasterSink> sink =
            makeMeasuredMasterSink(dir.path() / "screen.mov", 64, 48, 60, ahead);
        if (late.joinable()) late.join();
        EXPECT_EQ(sink->frameRate(), c.expectedRate);
    }
}

}  // namespace
}  // namespace mirvo::capture
