#pragma once
// What a folder holds, to compare before and after code that must leave it alone.
#include <filesystem>
#include <map>
#include <string>

#include "core/FileIO.h"

namespace mirvo::testing {

// Every entry below `folder` by its path relative to it: a file as its bytes, a symbolic link as
// the text it holds (never followed), anything else (a folder, a FIFO) as "/".
inline std::map<std::string, std::string> filesBelow(const std::filesystem::path& folder) {
    std::map<std::string, std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().lexically_relative(folder).string();
        if (entry.is_symlink())
            found[name] = "-> " + std::filesystem::read_symlink(entry.path()).string();
        else if (entry.is_regular_file())
            found[name] = readFile(entry.path());
        else
            found[name] = "/";
    }
    return found;
}

}  // namespace mirvo::testing
