#pragma once
// Reads a GIF's frame delays straight from its bytes, as a player does: each image takes the
// delay of the Graphic Control Extension before it. Independent of FFmpeg's GIF reader, which
// replaces delays below two hundredths with its own default.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace mirvo::testing {

// One delay per image, in hundredths of a second, 0 for an image without a control extension.
// Throws std::runtime_error for a file that is not a whole GIF.
inline std::vector<int> gifFrameDelays(const std::filesystem::path& gif) {
    std::ifstream in(gif, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    std::size_t at = 0;
    const auto fail = [&](const std::string& why) {
        throw std::runtime_error(gif.string() + ": " + why + " at byte " + std::to_string(at));
    };
    const auto byte = [&]() -> unsigned {
        if (at >= bytes.size()) fail("ends early");
        return static_cast<unsigned char>(bytes[at++]);
    };
    const auto skip = [&](std::size_t n) {
        if (bytes.size() - at < n) fail("ends early");
        at += n;
    };
    // Data sub-blocks: a length byte, that many bytes, until a length of 0.
    const auto skipSubBlocks = [&] {
        while (const unsigned length = byte()) skip(length);
    };
    const auto colourTableSize = [](unsigned packed) -> std::size_t {
        return packed & 0x80 ? 3u << ((packed & 7) + 1) : 0;
    };

    if (bytes.compare(0, 6, "GIF89a") != 0 && bytes.compare(0, 6, "GIF87a") != 0) fail("no GIF");
    skip(6 + 4);  // signature, screen width and height
    const unsigned screen = byte();
    skip(2 + colourTableSize(screen));  // background, aspect, global colours

    std::vector<int> delays;
    int pending = 0;
    for (;;) {
        switch (byte()) {
            case 0x21:  // extension
                if (byte() == 0xF9) {
                    if (byte() != 4) fail("a control extension of another length");
                    byte();  // disposal and transparency
                    const unsigned lo = byte();
                    pending = static_cast<int>(lo | byte() << 8);
                    byte();  // transparent colour
                }
                skipSubBlocks();
                break;
            case 0x2C: {  // image
                skip(8);  // position and size
                skip(colourTableSize(byte()));
                byte();  // LZW code size
                skipSubBlocks();
                delays.push_back(pending);
                pending = 0;
                break;
            }
            case 0x3B:  // trailer
                return delays;
            default:
                --at;
                fail("an unknown block");
        }
    }
}

}  // namespace mirvo::testing
