#pragma once
// Reads GIF files back for tests through the ffmpeg command-line tools, a decoder independent of
// the code under test: frame sizes and delays from ffprobe's JSON, pictures from ffmpeg, the
// loop count from the file's own application extension.
#include <QImage>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace mirvo::testing {

inline bool haveFfmpegTools() {
    return std::filesystem::exists("/usr/bin/ffmpeg") &&
           std::filesystem::exists("/usr/bin/ffprobe");
}

inline std::string quotedForShell(const std::filesystem::path& file) {
    std::string out = "'";
    for (char c : file.string()) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The command's standard output; throws when it fails.
inline std::string commandOutput(const std::string& command) {
    struct Close {
        void operator()(FILE* f) const { pclose(f); }
    };
    std::unique_ptr<FILE, Close> pipe(popen(command.c_str(), "r"));
    if (!pipe) throw std::runtime_error("cannot run " + command);
    std::string out;
    char buffer[1 << 16];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;)
        out.append(buffer, n);
    if (pclose(pipe.release()) != 0) throw std::runtime_error("failed: " + command);
    return out;
}

// Runs an ffmpeg command line (without the program name); throws when it fails.
inline void runFfmpeg(const std::string& arguments) {
    commandOutput("/usr/bin/ffmpeg -nostdin -hide_banner -loglevel error -y " + arguments);
}

struct GifProbe {
    int width = 0;
    int height = 0;
    std::vector<int> delays;  // one per frame, hundredths of a second
    // The count of the looping extension (0: for ever); none when the GIF plays once.
    std::optional<int> loopCount;
};

inline GifProbe probeGif(const std::filesystem::path& gif) {
    const auto json = nlohmann::json::parse(commandOutput(
        "/usr/bin/ffprobe -v error -select_streams v:0 -show_entries stream=codec_name,width,height"
        " -show_entries packet=duration -of json " +
        quotedForShell(gif)));
    const auto& stream = json.at("streams").at(0);
    if (stream.at("codec_name") != "gif") throw std::runtime_error(gif.string() + " is no GIF");
    GifProbe probe;
    probe.width = stream.at("width");
    probe.height = stream.at("height");
    // The GIF demuxer's time base is a hundredth of a second.
    for (const auto& packet : json.at("packets")) probe.delays.push_back(packet.at("duration"));

    std::ifstream in(gif, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    const std::string kLoop = "NETSCAPE2.0\x03\x01";
    const auto at = bytes.find(kLoop);
    if (at != std::string::npos && at + kLoop.size() + 2 <= bytes.size()) {
        const auto lo = static_cast<unsigned char>(bytes[at + kLoop.size()]);
        const auto hi = static_cast<unsigned char>(bytes[at + kLoop.size() + 1]);
        probe.loopCount = lo | hi << 8;
    }
    return probe;
}

// Every frame as ffmpeg decodes it, in order, as RGB888 pictures.
inline std::vector<QImage> gifFrames(const std::filesystem::path& gif, QSize size) {
    const std::string raw =
        commandOutput("/usr/bin/ffmpeg -nostdin -hide_banner -loglevel error -i " +
                      quotedForShell(gif) + " -fps_mode passthrough -f rawvideo -pix_fmt rgb24 -");
    const std::size_t frameBytes = static_cast<std::size_t>(size.width() * size.height() * 3);
    if (frameBytes == 0 || raw.size() % frameBytes != 0)
        throw std::runtime_error(gif.string() + " does not decode to pictures of the given size");
    std::vector<QImage> frames;
    for (std::size_t at = 0; at < raw.size(); at += frameBytes) {
        QImage frame(size, QImage::Format_RGB888);
        for (int y = 0; y < size.height(); ++y)
            std::copy_n(raw.data() + at + static_cast<std::size_t>(y * size.width() * 3),
                        size.width() * 3, reinterpret_cast<char*>(frame.scanLine(y)));
        frames.push_back(frame);
    }
    return frames;
}

}  // namespace mirvo::testing
