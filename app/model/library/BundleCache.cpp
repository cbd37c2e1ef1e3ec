#include "app/model/library/BundleCache.h"

#include <algorithm>
#include <cstdint>
#include <list>
#include <mutex>
#include <optional>
#include <utility>

namespace fs = std::filesystem;

namespace mirvo::app {

namespace {

// What tells a file apart from its earlier self without reading it.
struct FileStamp {
    std::uintmax_t size = 0;
    fs::file_time_type modified;
    bool operator==(const FileStamp&) const = default;
};

struct BundleStamp {
    FileStamp meta, events;
    bool operator==(const BundleStamp&) const = default;
};

// None when either file cannot be looked at: loading then fails with the file's own error.
std::optional<BundleStamp> stampOf(const fs::path& folder) {
    std::error_code error;
    BundleStamp stamp;
    for (auto [file, into] : {std::pair{"meta.json", &stamp.meta}, {"events.jsonl", &stamp.events}}) {
        const fs::path path = folder / file;
        into->size = fs::file_size(path, error);
        if (error) return std::nullopt;
        into->modified = fs::last_write_time(path, error);
        if (error) return std::nullopt;
    }
    return stamp;
}

struct Entry {
    fs::path folder;
    BundleStamp stamp;
    std::shared_ptr<const SessionBundle> bundle;
};

}  // namespace

struct BundleCache::State {
    std::size_t capacity;
    mutable std::mutex mutex;
    std::list<Entry> entries;  // the most recently used first
    int parses = 0;
};

BundleCache::BundleCache(std::size_t capacity) : m_state(std::make_unique<State>()) {
    m_state->capacity = std::max<std::size_t>(capacity, 1);
}

BundleCache::~BundleCache() = default;

std::shared_ptr<const SessionBundle> BundleCache::load(const fs::path& folder) {
    const std::optional<BundleStamp> before = stampOf(folder);
    if (before) {
        std::lock_guard lock(m_state->mutex);
        auto& entries = m_state->entries;
        const auto it = std::find_if(entries.begin(), entries.end(),
                                     [&](const Entry& e) { return e.folder == folder; });
        if (it != entries.end() && it->stamp == *before) {
            entries.splice(entries.begin(), entries, it);
            return it->bundle;
        }
    }
    // Parsed outside the lock: another recording's look-up need not wait seconds for this one.
    auto bundle = std::make_shared<const SessionBundle>(SessionBundle::load(folder));
    // A file rewritten while it was read would leave a stamp that matches neither version: such
    // a parse is handed out but not kept.
    const std::optional<BundleStamp> after = stampOf(folder);
    std::lock_guard lock(m_state->mutex);
    ++m_state->parses;
    auto& entries = m_state->entries;
    entries.remove_if([&](const Entry& e) { return e.folder == folder; });
    if (before && after && *before == *after) {
        entries.push_front({folder, *after, bundle});
        if (entries.size() > m_state->capacity) entries.pop_back();
    }
    return bundle;
}

int BundleCache::parses() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->parses;
}

}  // namespace mirvo::app
