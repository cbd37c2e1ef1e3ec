#include "platform/pulse/PulseStreamPlayer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <numbers>
#include <thread>
#include <vector>

#include "LoopbackFileServer.h"
#include "TestDesktop.h"
#include "WavWriter.h"
#include "platform/pulse/PulseAudioSource.h"

namespace mirvo::platform {
namespace {

using mirvo::testing::LoopbackFileServer;
using mirvo::testing::TestDesktop;
using namespace std::chrono_literals;

constexpr double kTone = 1000;
constexpr float kAmplitude = 0.5f;

// A WAV file of a steady tone at 44.1 kHz, so that playing it at the sink's 48 kHz needs
// resampling: played at the wrong rate, the tone's pitch moves.
std::string toneWav(const std::filesystem::path& file, double seconds) {
    constexpr int rate = 44100;
    std::vector<float> samples;
    for (int f = 0; f < static_cast<int>(seconds * rate); ++f) {
        const auto x =
            static_cast<float>(kAmplitude * std::sin(2 * std::numbers::pi * kTone * f / rate));
        samples.insert(samples.end(), {x, x});
    }
    mirvo::testing::writeWav16(file, samples, 2, rate);
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// What the default sink's monitor hears, left channel only (48 kHz).
struct Monitor {
    std::mutex mutex;
    std::vector<float> left;
    std::unique_ptr<AudioSource> source = makePulseAudioSource();

    Monitor() {
        source->start({AudioCapture::Kind::outputMonitor, {}}, [this](const AudioChunk& c) {
            std::lock_guard lock(mutex);
            for (std::size_t f = 0; f < c.frames; ++f)
                left.push_back(c.samples[f * static_cast<std::size_t>(c.channels)]);
        });
    }
    std::size_t size() {
        std::lock_guard lock(mutex);
        return left.size();
    }
    std::vector<float> from(std::size_t first) {
        std::lock_guard lock(mutex);
        return {left.begin() + static_cast<std::ptrdiff_t>(std::min(first, left.size())),
                left.end()};
    }
};

// Waits for `condition`; false when it has not come true within a generous bound.
bool eventually(const std::function<bool()>& condition) {
    for (int i = 0; i < 400; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(50ms);
    }
    return condition();
}

float peak(const std::vector<float>& samples) {
    float p = 0;
    for (float x : samples) p = std::max(p, std::abs(x));
    return p;
}

TEST(PulseStreamPlayer, PlaysATrackFromTheServerIntoTheSinkUntilStopped) {
    TestDesktop desktop({.windowManager = false, .pulseAudio = true, .microphone = false});
    if (!desktop.ok()) GTEST_SKIP() << desktop.whyNot();
    // Long enough that the silence after stop() cannot be the track's own end.
    const LoopbackFileServer server(toneWav(desktop.folder() / "tone.wav", 20));
    Monitor monitor;

    auto player = startStreamPlayer(
        server.url("/tone.wav"),
        {.userAgent = "Mirvo (test)", .allowLoopbackHttp = true, .sink = "sysout"});
    ASSERT_TRUE(player);
    std::size_t onset = 0;
    ASSERT_TRUE(eventually([&] {
        const std::vector<float> heard = monitor.from(0);
        for (std::size_t i = 0; i < heard.size(); ++i)
            if (std::abs(heard[i]) > kAmplitude / 2) {
                onset = i;
                return true;
            }
        return false;
    })) << "the sink heard nothing";
    // Half a second of what followed the onset.
    constexpr std::size_t window = 24000;
    ASSERT_TRUE(eventually([&] { return monitor.size() >= onset + window; }));
    std::vector<float> heard = monitor.from(onset);
    heard.resize(window);
    double energy = 0;
    int rising = 0;
    for (std::size_t i = 0; i < heard.size(); ++i) {
        energy += double(heard[i]) * heard[i];
        rising += i > 0 && heard[i - 1] < 0 && heard[i] >= 0;
    }
    EXPECT_NEAR(std::sqrt(energy / window), kAmplitude / std::numbers::sqrt2, 0.1);
    EXPECT_NEAR(rising * 2, kTone, 20);
    ASSERT_FALSE(server.requests().empty());
    EXPECT_TRUE(server.requests().front().starts_with("GET /tone.wav "))
        << server.requests().front();
    EXPECT_NE(server.requests().front().find("\r\nUser-Agent: Mirvo (test)\r\n"), std::string::npos)
        << server.requests().front();

    player->stop();
    player->stop();
    // What the sink's monitor had on its way when the stop came is let through first.
    std::this_thread::sleep_for(300ms);
    const std::size_t stopped = monitor.size();
    std::this_thread::sleep_for(500ms);
    const std::vector<float> after = monitor.from(stopped);
    ASSERT_GT(after.size(), 4800u) << "the monitor stopped recording";
    EXPECT_LT(peak(after), 0.01f);
}

TEST(PulseStreamPlayer, RefusesEveryAddressButHttpsAndLoopbackHttpWhenAllowed) {
    const LoopbackFileServer server("", false);
    const std::string port = std::to_string(server.port());
    const struct {
        std::string url;
        bool allowLoopbackHttp;
    } refused[] = {
        {server.url("/tone.wav"), false},
        {"file:///etc/passwd", true},
        {"/etc/passwd", true},
        {"ftp://127.0.0.1:" + port + "/tone.wav", true},
        {"tcp://127.0.0.1:" + port, true},
        {"async:http://127.0.0.1:" + port + "/tone.wav", true},
        {"http://localhost:" + port + "/tone.wav", true},
        {"http://127.0.0.2:" + port + "/tone.wav", true},
        {"http://127.0.0.1.example.com:" + port + "/tone.wav", true},
        {"http://user@127.0.0.1:" + port + "/tone.wav", true},
        {"http://127.0.0.1:" + port + "@example.com/tone.wav", true},
        {"http://10.0.0.1:" + port + "/tone.wav", true},
        {"HTTP://127.0.0.1:" + port + "/tone.wav", true},
        {"https://", true},
        {"https://example.com/a track.mp3", true},
        {"https://example.com/a.mp3\r\nCookie: x", true},
    };
    for (const auto& c : refused)
        EXPECT_EQ(startStreamPlayer(c.url, {.allowLoopbackHttp = c.allowLoopbackHttp}), nullptr)
            << c.url;
    EXPECT_FALSE(server.connectionWaiting()) << "a refused address was opened";
}

TEST(PulseStreamPlayer, StoppingEndsAStreamWhoseServerNeverAnswers) {
    TestDesktop desktop({.windowManager = false, .pulseAudio = true, .microphone = false});
    if (!desktop.ok()) GTEST_SKIP() << desktop.whyNot();
    const struct {
        const char* name;
        const char* scheme;
        std::function<void(std::unique_ptr<StreamPlayer>&)> end;
    } cases[] = {
        {"https, stopped", "https://", [](auto& player) { player->stop(); }},
        {"loopback http, destroyed", "http://", [](auto& player) { player.reset(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const LoopbackFileServer server("", false);
        const std::string url =
            std::string(c.scheme) + "127.0.0.1:" + std::to_string(server.port()) + "/tone.wav";
        auto player = startStreamPlayer(url, {.allowLoopbackHttp = true});
        ASSERT_TRUE(player);
        ASSERT_TRUE(eventually([&] { return server.connectionWaiting(); }));
        c.end(player);
    }
}

}  // namespace
}  // namespace mirvo::platform
