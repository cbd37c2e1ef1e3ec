// The audio lane's waveform of a 10-minute and a 1-hour timeline: an hour-long narration (48 kHz
// mono WAV) laid where the edit plays at speed 1, a three-minute music bed with ducking and a click
// every two seconds. Each run happens in a child process of its own, which reports its time and
// peak resident memory above what it held before: first the waveform with the sources' outlines
// still to read, then again with them kept (every later plan), then the whole mix the waveform was
// made from before, as the reference. Goal: under 64 MB and under 0.5 s for an hour.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/EditPlan.h"
#include "platform/lazy/LazyLibrary.h"
#include "render/AudioMixer.h"

namespace {

namespace fs = std::filesystem;
using namespace mirvo;

// A 16-bit PCM WAV written a second at a time: an hour of it never sits in memory.
void writeWav(const fs::path& file, int rate, int channels, double seconds,
              const std::function<float(std::int64_t frame)>& signal) {
    std::ofstream out(file, std::ios::binary);
    const auto frames = static_cast<std::int64_t>(seconds * rate);
    const auto put = [&](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    const auto data = static_cast<std::uint32_t>(frames * channels * 2);
    out.write("RIFF", 4);
    put(36 + data, 4);
    out.write("WAVEfmt ", 8);
    put(16, 4);
    put(1, 2);
    put(channels, 2);
    put(rate, 4);
    put(rate * channels * 2, 4);
    put(channels * 2, 2);
    put(16, 2);
    out.write("data", 4);
    put(data, 4);
    std::vector<std::int16_t> second;
    for (std::int64_t f = 0; f < frames;) {
        second.clear();
        for (const std::int64_t end = std::min(frames, f + rate); f < end; ++f) {
            const auto v = static_cast<std::int16_t>(std::lround(signal(f) * 32767));
            for (int c = 0; c < channels; ++c) second.push_back(v);
        }
        out.write(reinterpret_cast<const char*>(second.data()),
                  static_cast<std::streamsize>(second.size() * 2));
    }
}

// An edit of `minutes`: 8 s at speed 1, then 8 s of source at speed 4, over and over.
EditPlan planOf(double minutes, const fs::path& bundle) {
    EditPlan plan;
    double source = 0, output = 0;
    for (int i = 0; output < minutes * 60; ++i) {
        const double speed = i % 2 ? 4 : 1;
        plan.timeRemap.push_back({source, source + 8, speed});
        source += 8;
        output += 8 / speed;
    }
    plan.narration = NarrationPlan{(bundle / "narration.wav").string(), 0, 0};
    MusicPlan music;
    music.file = (bundle / "music.wav").string();
    music.fadeIn = 1;
    music.fadeOut = 2;
    for (double t = 0; t < output; t += 30) music.duckPoints.push_back({t, -12});
    plan.music = music;
    for (double t = 0; t < output; t += 2) plan.sfx.push_back({t, "click", 1});
    return plan;
}

struct Run {
    double seconds = 0;
    double megabytes = 0;  // peak resident above the child's start
};

// Runs `prepare`, then `job`, in a child; the job's time, and the child's peak resident size
// above the size it had before the job (0 when `prepare` had set the peak higher).
Run inChild(
    const std::function<void()>& job, const std::function<void()>& prepare = [] {}) {
    int pipe[2];
    if (::pipe(pipe) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipe[0]);
        prepare();
        rusage before{};
        ::getrusage(RUSAGE_SELF, &before);
        const auto start = std::chrono::steady_clock::now();
        job();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        rusage after{};
        ::getrusage(RUSAGE_SELF, &after);
        const double figures[] = {seconds, (after.ru_maxrss - before.ru_maxrss) / 1024.0};
        [[maybe_unused]] const auto written = ::write(pipe[1], figures, sizeof figures);
        ::_exit(0);
    }
    ::close(pipe[1]);
    double figures[2] = {};
    [[maybe_unused]] const auto read = ::read(pipe[0], figures, sizeof figures);
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return {figures[0], figures[1]};
}

}  // namespace

int main() {
    const fs::path bundle =
        fs::temp_directory_path() / ("mirvo_waveform_bench_" + std::to_string(::getpid()));
    fs::create_directories(bundle);
    std::printf("writing an hour of narration and three minutes of music...\n");
    // Speech-like bursts: a tone that swells and fades every 1.7 s.
    writeWav(bundle / "narration.wav", 48000, 1, 3700, [](std::int64_t f) {
        const double t = f / 48000.0;
        return float(0.5 * std::sin(2 * M_PI * 180 * t) * std::pow(std::sin(M_PI * t / 1.7), 2));
    });
    writeWav(bundle / "music.wav", 44100, 2, 180, [](std::int64_t f) {
        const double t = f / 44100.0;
        return float(0.3 * std::sin(2 * M_PI * 220 * t) * (0.6 + 0.4 * std::sin(M_PI * t)));
    });
    // The application binds the engines' libraries a second after its window is up; a waveform
    // is not what pays for the dynamic linker.
    const auto binding = std::chrono::steady_clock::now();
    mirvo::platform::bindLazyLibraries();
    std::printf("binding FFmpeg and the other engines' libraries, once at start-up: %.3f s\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - binding).count());
    std::printf("%-10s %-34s %10s %12s\n", "timeline", "run", "seconds", "peak MB");
    for (const double minutes : {10.0, 60.0}) {
        const EditPlan plan = planOf(minutes, bundle);
        const double duration = plan.outputDuration();
        const auto waveform = [&] {
            volatile std::size_t bins = AudioMixer::waveform(plan, duration, bundle, 480).size();
            (void)bins;
        };
        const Run cold = inChild(waveform);
        // The outlines kept from a first run, in the same process, as every later plan finds them.
        const Run warm = inChild(waveform, waveform);
        const Run whole = inChild([&] {
            const auto sound = AudioMixer::mix(plan, duration, bundle);
            volatile float sink = sound ? sound->left.back() : 0;
            (void)sink;
        });
        const char* name = minutes < 30 ? "10 min" : "1 hour";
        std::printf("%-10s %-34s %10.3f %12.1f\n", name, "waveform, outlines to read", cold.seconds,
                    cold.megabytes);
        std::printf("%-10s %-34s %10.3f %12s\n", name, "waveform, outlines kept", warm.seconds,
                    "-");
        std::printf("%-10s %-34s %10.3f %12.1f\n", name, "reference: the whole mix", whole.seconds,
                    whole.megabytes);
    }
    fs::remove_all(bundle);
    return 0;
}
