#pragma once
// The scans of the sessions folder, on a thread of their own: a scan lists the folder, reads every
// "meta.json" (SessionLibrary::scan) and brings the search index up to date, and its items come
// back on the thread that made this object. The latest scan asked for wins: an older one still
// under way or queued is dropped, whatever order they end in. Made, used and destroyed on one
// thread with an event loop (the GUI thread); destruction waits for a scan under way.
#include <QObject>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "app/model/library/SessionItem.h"
#include "app/model/system/QueuedResults.h"

class QThreadPool;

namespace mirvo::app {

class LibraryScans {
  public:
    using Apply = std::function<void(std::vector<SessionItem>)>;

    // `apply` gets the items of each scan that is still the latest when it ends.
    LibraryScans(std::filesystem::path folder, Apply apply);
    ~LibraryScans();
    LibraryScans(const LibraryScans&) = delete;
    LibraryScans& operator=(const LibraryScans&) = delete;

    // Scans again; returns at once. `then` runs right after the items of this scan, or of a later
    // one that took its place, are applied.
    void rescan(std::function<void()> then = nullptr);
    // Writes the search index of `items`, as a scan would, on the scans' thread.
    void index(std::vector<SessionItem> items);
    // A scan is asked for whose items are not applied yet.
    bool scanning() const { return !m_thens.empty(); }

  private:
    void landed(std::uint64_t scan, std::vector<SessionItem> items);

    const std::filesystem::path m_folder;
    Apply m_apply;
    // The latest scan asked for: a scan that is no longer the latest skips its work.
    const std::shared_ptr<std::atomic<std::uint64_t>> m_latest;
    std::vector<std::function<void()>> m_thens;  // one entry (maybe empty) per scan asked for
    std::unique_ptr<QThreadPool> m_thread;       // one thread: scans run one after another
    std::unique_ptr<QObject> m_receiver;
    QueuedResults m_results;
};

}  // namespace mirvo::app
