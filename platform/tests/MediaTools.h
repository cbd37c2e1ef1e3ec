#pragma once
// The ffmpeg and ffprobe command-line tools, for tests that make a small H.264 movie and look at
// the files the code under test writes.
#include <array>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace mirvo::testing {

inline std::string shellQuoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The command's standard output, or nothing when it exits with an error.
inline std::optional<std::string> runCommand(const std::string& command) {
    FILE* raw = popen(command.c_str(), "r");
    if (!raw) return std::nullopt;
    std::string out;
    std::array<char, 4096> buffer;
    for (std::size_t n; (n = fread(buffer.data(), 1, buffer.size(), raw)) > 0;)
        out.append(buffer.data(), n);
    if (pclose(raw) != 0) return std::nullopt;
    return out;
}

inline bool haveMediaTools() {
    return runCommand("command -v ffmpeg && command -v ffprobe").has_value();
}

// A 64 × 48 test pattern at 30 frames per second, H.264 in MP4, `seconds` long.
inline void makeTestVideo(const std::filesystem::path& file, double seconds) {
    const std::string command = "ffmpeg -v error -y -f lavfi -i testsrc=size=64x48:rate=30 -t " +
                                std::to_string(seconds) + " -c:v libx264 -pix_fmt yuv420p " +
                                shellQuoted(file.string()) + " 2>&1";
    if (!runCommand(command)) throw std::runtime_error("ffmpeg could not make " + file.string());
}

// ffprobe's description of the file: {"format": {...}, "streams": [...]}.
inline nlohmann::json probe(const std::filesystem::path& file) {
    const auto out = runCommand("ffprobe -v error -show_format -show_streams -of json " +
                                shellQuoted(file.string()));
    if (!out) throw std::runtime_error("ffprobe could not read " + file.string());
    return nlohmann::json::parse(*out);
}

// The first stream of the kind ("video" or "audio") in a probe, or null.
inline nlohmann::json streamOf(const nlohmann::json& probed, const std::string& kind) {
    for (const auto& s : probed.at("streams"))
        if (s.at("codec_type") == kind) return s;
    return nullptr;
}

// The fields of a probed stream that say how it is coded, which a stream copy keeps as they were.
inline nlohmann::json codecParameters(const nlohmann::json& stream) {
    nlohmann::json kept;
    for (const char* key :
         {"codec_name", "profile", "level", "width", "height", "pix_fmt", "sample_rate", "channels",
          "channel_layout", "sample_fmt", "extradata_size"})
        if (stream.contains(key)) kept[key] = stream[key];
    return kept;
}

// A hash of every packet of the file's first stream of one kind ('v' or 'a'), in file order.
inline std::vector<std::string> packetHashes(const std::filesystem::path& file, char kind) {
    const auto out = runCommand("ffmpeg -v error -i " + shellQuoted(file.string()) +
                                " -map 0:" + kind + ":0 -c copy -f framemd5 -");
    if (!out) throw std::runtime_error("ffmpeg could not read " + file.string());
    std::vector<std::string> hashes;
    std::istringstream lines(*out);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line[0] != '#') hashes.push_back(line.substr(line.rfind(',') + 1));
    return hashes;
}

}  // namespace mirvo::testing
