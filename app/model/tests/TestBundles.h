#pragma once
// Recording bundles made by a test in a temporary sessions folder: a meta.json from core's
// SessionMeta, and the wait that gives the next bundle a later birth time.
#include <fcntl.h>
#include <sys/stat.h>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "core/FileIO.h"
#include "core/SessionBundle.h"

namespace mirvo::app::testing {

inline SessionMeta meta(std::optional<std::string> title, std::optional<std::string> app = {},
                        double duration = 12.5) {
    SessionMeta m;
    m.pixelWidth = 1920;
    m.pixelHeight = 1080;
    m.duration = duration;
    m.appName = std::move(app);
    m.title = std::move(title);
    return m;
}

// The birth time of a file in milliseconds, as the scan reads it.
inline long long bornAt(const std::filesystem::path& path) {
    struct statx info {};
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &info) != 0) return 0;
    return info.stx_btime.tv_sec * 1000LL + info.stx_btime.tv_nsec / 1'000'000;
}

// Birth times come from the file system's coarse clock, so two folders made one after the other
// may share one: returns once a folder made now is born later than `path`.
inline void waitUntilBornAfter(const std::filesystem::path& path) {
    const std::filesystem::path probe = path.parent_path() / "born-probe";
    for (;;) {
        std::filesystem::create_directory(probe);
        const bool later = bornAt(probe) > bornAt(path);
        std::filesystem::remove(probe);
        if (later) return;
    }
}

inline std::filesystem::path makeBundle(const std::filesystem::path& folder,
                                        const std::string& name, const SessionMeta& m) {
    const std::filesystem::path bundle = folder / name;
    std::filesystem::create_directories(bundle);
    replaceFile(bundle / "meta.json", SessionBundle::encodeMeta(m));
    return bundle;
}

}  // namespace mirvo::app::testing
