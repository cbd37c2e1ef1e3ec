#pragma once
// The boxes at the top level of an MPEG-4 or QuickTime file, read from its bytes, for tests of how
// a movie is laid out.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace mirvo::testing {

struct MovieBox {
    std::string type;    // four characters, such as "moov" or "mdat"
    std::uint64_t size;  // with its header
};

// In file order. Throws when the boxes do not tile the file exactly.
inline std::vector<MovieBox> topLevelBoxes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    const auto bigEndian = [&](std::size_t at, int count) {
        std::uint64_t value = 0;
        for (int i = 0; i < count; ++i)
            value =
                value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
        return value;
    };
    std::vector<MovieBox> boxes;
    for (std::size_t at = 0; at < bytes.size();) {
        if (bytes.size() - at < 8) throw std::runtime_error("a box header cut short");
        std::uint64_t size = bigEndian(at, 4);
        std::size_t header = 8;
        if (size == 1) {  // a 64-bit size follows the type
            if (bytes.size() - at < 16) throw std::runtime_error("a large box header cut short");
            size = bigEndian(at + 8, 8);
            header = 16;
        } else if (size == 0) {  // the box runs to the end of the file
            size = bytes.size() - at;
        }
        if (size < header || size > bytes.size() - at)
            throw std::runtime_error("a box of " + std::to_string(size) + " bytes at " +
                                     std::to_string(at));
        boxes.push_back({bytes.substr(at + 4, 4), size});
        at += size;
    }
    return boxes;
}

}  // namespace mirvo::testing
