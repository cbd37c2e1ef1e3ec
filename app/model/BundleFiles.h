#pragma once
// Reading a recording's side files the forgiving way the model does everywhere: a file that is
// missing, unreadable or does not decode is simply not there. Any thread.
#include <exception>
#include <filesystem>
#include <optional>
#include <system_error>

#include "core/FileIO.h"
#include "core/Json.h"

namespace mirvo::app {

// Whether `file` exists; false also when the file system cannot tell.
inline bool fileExists(const std::filesystem::path& file) {
    std::error_code ignored;
    return std::filesystem::exists(file, ignored);
}

// The value `file` holds as JSON; none when it is missing, unreadable or does not decode.
template <class T>
std::optional<T> readJsonFile(const std::filesystem::path& file) {
    try {
        return json::decode<T>(readFile(file));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace mirvo::app
