#pragma once
// Parsed recordings, kept while their "meta.json" and "events.jsonl" stay as they were (same size,
// same modification time): decoding the events of an hour-long take costs seconds, and the preview
// re-plans at every edit. Shared by the preview and the model's analyses. Any thread.
#include <filesystem>
#include <memory>

#include "core/SessionBundle.h"

namespace mirvo::app {

class BundleCache {
  public:
    // `capacity`: how many recordings are kept; the one used longest ago goes first.
    explicit BundleCache(std::size_t capacity = 3);
    ~BundleCache();
    BundleCache(const BundleCache&) = delete;
    BundleCache& operator=(const BundleCache&) = delete;

    // The recording at `folder`, parsed again only when one of its two files changed since. Fails
    // as SessionBundle::load does; a failure keeps nothing, so the next call reads again. Two
    // callers asking for the same changed recording at once may both parse it.
    std::shared_ptr<const SessionBundle> load(const std::filesystem::path& folder);

    // How many times a recording was parsed, for tests.
    int parses() const;

  private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace mirvo::app
