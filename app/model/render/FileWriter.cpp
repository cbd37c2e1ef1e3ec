#include "FileWriter.h"

#include <algorithm>
#include <exception>

#include "core/FileIO.h"

namespace mirvo::app {

namespace {
// "a/./b.json" and "a/b.json" name one file; a write and a wait must agree on it.
std::filesystem::path key(const std::filesystem::path& file) {
    return file.lexically_normal();
}
}  // namespace

FileWriter::FileWriter(FailureHandler onFailure, WriteFunction write)
    : m_onFailure(std::move(onFailure)),
      m_write(write ? write : WriteFunction(&replaceFile)),
      m_writeInBundle(write ? std::move(write) : WriteFunction(&replaceBundleFile)),
      m_thread([this] { run(); }) {}

FileWriter::~FileWriter() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    // The thread empties the queue before it ends, so nothing handed over is lost at quit.
    m_thread.join();
}

void FileWriter::write(std::filesystem::path file, std::string bytes, FailureHandler onFailure) {
    queue({std::move(file), std::move(bytes), std::move(onFailure), false});
}

void FileWriter::writeBundleFile(std::filesystem::path file, std::string bytes,
                                 FailureHandler onFailure) {
    queue({std::move(file), std::move(bytes), std::move(onFailure), true});
}

void FileWriter::queue(Job job) {
    job.file = key(job.file);
    {
        std::lock_guard lock(m_mutex);
        auto waiting = std::find_if(m_queue.begin(), m_queue.end(),
                                    [&](const Job& queued) { return queued.file == job.file; });
        if (waiting != m_queue.end()) {
            *waiting = std::move(job);
            return;  // the thread is already due to take it
        }
        m_queue.push_back(std::move(job));
    }
    m_wake.notify_one();
}

bool FileWriter::busyWith(const std::filesystem::path& file) const {
    if (m_running == file) return true;
    return std::any_of(m_queue.begin(), m_queue.end(),
                       [&](const Job& job) { return job.file == file; });
}

void FileWriter::waitFor(const std::filesystem::path& file) {
    const std::filesystem::path wanted = key(file);
    std::unique_lock lock(m_mutex);
    m_done.wait(lock, [&] { return !busyWith(wanted); });
}

void FileWriter::flush() {
    std::unique_lock lock(m_mutex);
    m_done.wait(lock, [&] { return m_queue.empty() && !m_running; });
}

void FileWriter::run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [&] { return m_stopping || !m_queue.empty(); });
        if (m_queue.empty()) return;  // stopping, and nothing left
        Job job = std::move(m_queue.front());
        m_queue.pop_front();
        m_running = job.file;
        lock.unlock();

        std::optional<std::string> failure;
        try {
            (job.inBundle ? m_writeInBundle : m_write)(job.file, job.bytes);
        } catch (const std::exception& e) {
            failure = e.what();
        } catch (...) {
            failure = "unknown error";
        }
        const FailureHandler& report = job.onFailure ? job.onFailure : m_onFailure;
        if (failure && report) {
            try {
                report(job.file, *failure);
            } catch (...) {
                // A failing report must not end the writer: later files still need writing.
            }
        }

        lock.lock();
        m_running.reset();
        m_done.notify_all();
    }
}

}  // namespace mirvo::app
