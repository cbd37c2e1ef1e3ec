#pragma once
// Reading a recording's side files the forgiving way the model does everywhere: a file that is
// missing, unreadable or does not decode is simply not there. Any thread.
#include <cstddef>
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

// The value `file` holds as JSON; none when it is missing, unreadable or does not decode. Read as
// readBundleFile reads it: a link, FIFO, device or a file of more than `limit` bytes is not there.
template <class T>
std::optional<T> readJsonFile(const std::filesystem::path& file, std::size_t limit) {
    try {
        return json::decode<T>(readBundleFile(file, limit));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace mirvo::app
