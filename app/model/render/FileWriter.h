#pragma once
// The one background writer of the application's small files (settings.json, overrides.json),
// so that the GUI thread only hands over the bytes and never waits on the disk. Writes run on
// the writer's own thread in the order they were handed over, each whole through replaceFile
// (replaceBundleFile for a file of a recording's bundle); a write handed over for a path whose
// earlier write has not started yet takes that write's place (the latest bytes win, written
// once). Any thread may call the methods; only the failure handler must not wait (waitFor,
// flush), since it runs on the thread it would wait for.
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace mirvo::app {

class FileWriter {
  public:
    // Told of a write that failed, with the file and the system's text; runs on the writer thread
    // (hand it to the GUI thread with a queued call). What it throws is dropped.
    using FailureHandler =
        std::function<void(const std::filesystem::path& file, const std::string& message)>;
    // How a file is written: replaceFile, or replaceBundleFile for writeBundleFile, unless a test
    // stands in (for both). Throws on failure.
    using WriteFunction =
        std::function<void(const std::filesystem::path& file, std::string_view bytes)>;

    explicit FileWriter(FailureHandler onFailure = {}, WriteFunction write = {});
    // Writes everything still pending, then ends the thread.
    ~FileWriter();
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    // Queues the whole new contents of `file`; returns at once. `onFailure`, when given, is told
    // of this write's failure instead of the writer's handler (same thread and rules); bytes that
    // replace a waiting write bring their own handler with them.
    void write(std::filesystem::path file, std::string bytes, FailureHandler onFailure = {});
    // As write, for a file of a recording's bundle, which may come from anyone: a link standing
    // at `file` is replaced rather than written through (replaceBundleFile).
    void writeBundleFile(std::filesystem::path file, std::string bytes,
                         FailureHandler onFailure = {});
    // Blocks until no write of `file` is pending or running, so that a read sees the last bytes
    // handed over.
    void waitFor(const std::filesystem::path& file);
    // Blocks until everything handed over so far is written (or has failed); called at quit.
    void flush();

  private:
    struct Job {
        std::filesystem::path file;
        std::string bytes;
        FailureHandler onFailure;  // none: the writer's own
        bool inBundle = false;
    };

    void queue(Job job);
    void run();
    bool busyWith(const std::filesystem::path& file) const;

    FailureHandler m_onFailure;
    WriteFunction m_write;
    WriteFunction m_writeInBundle;
    std::mutex m_mutex;
    std::condition_variable m_wake;  // a job queued, or the end
    std::condition_variable m_done;  // a job finished
    std::deque<Job> m_queue;
    std::optional<std::filesystem::path> m_running;
    bool m_stopping = false;
    std::thread m_thread;  // last: starts once everything above exists
};

}  // namespace mirvo::app
