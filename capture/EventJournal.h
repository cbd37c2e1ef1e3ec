#pragma once
// Appends input events to a JSON-lines file while a take goes on, so that a crash or a power loss
// loses at most about a second of input: append() queues a line, and a thread of the journal's own
// writes and syncs the queued lines about once a second. At a normal end the owner replaces the
// file with the whole list; the engine drops a last line that a crash cut short.
//
// append() from any thread; the lines keep the order of the calls. A write that fails (a full
// disk) ends the appending and goes to the failure handler, on the journal's thread; the owner
// still writes the whole list at the end.
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "Ticker.h"
#include "core/InputEvent.h"

namespace mirvo::capture {

class EventJournal {
  public:
    // Creates the file or empties it. Throws std::system_error when it cannot be created.
    // `onFailed` (if any) gets the first failed write as a std::system_error naming the file; it
    // must not throw, nor close the journal.
    explicit EventJournal(const std::filesystem::path& file,
                          std::function<void(std::exception_ptr)> onFailed = {});
    ~EventJournal();
    EventJournal(const EventJournal&) = delete;
    EventJournal& operator=(const EventJournal&) = delete;

    void append(const InputEvent& event);
    // Writes what is queued, stops the thread and closes the file; appends after it are ignored.
    // Idempotent.
    void close();

  private:
    void flush();

    std::filesystem::path m_file;
    std::function<void(std::exception_ptr)> m_onFailed;
    std::mutex m_mutex;
    std::string m_pending;  // guarded by m_mutex: lines appended since the last flush
    bool m_open = true;     // guarded by m_mutex
    // Only the ticker and close() (after stopping it) write, so the lines go out in order.
    int m_fd = -1;
    bool m_failed = false;
    std::unique_ptr<Ticker> m_flusher;  // last: started once the file is open
};

}  // namespace mirvo::capture
