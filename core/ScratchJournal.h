#pragma once
// A job's record of the scratch files it creates beside its destinations (an export's
// "Demo.partial.mp4", "Demo.video.mp4", "Demo.soundtrack.m4a"), kept in a folder of the
// application's own. A job that is killed, or whose process crashes, cannot delete its scratch
// files; its record survives it, and the next sweep of the folder removes what it lists.
//
// A record lists each file by its path and its identity (device, inode and birth time), entered
// once the file has been created exclusively, and ended before the job moves, removes or keeps it.
// The sweep removes a listed file only when the path still names that very file, so a user's file
// that took the name since is never touched. A running job holds a lock on its record that the
// system drops when the process ends however it ends: the sweep leaves the records of running jobs
// alone.
//
// One thread at a time per journal; removeLeftovers may run on any thread, beside running jobs.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace mirvo {

class ScratchJournal {
  public:
    // Starts a record in `folder`, creating the folder. Throws std::system_error.
    explicit ScratchJournal(const std::filesystem::path& folder);
    // Deletes the record: whatever it still lists was moved, removed or kept by its owner.
    ~ScratchJournal();
    ScratchJournal(const ScratchJournal&) = delete;
    ScratchJournal& operator=(const ScratchJournal&) = delete;

    // Lists `file`, just created by this job and open as `fd`. Quiet on failure: a file that
    // could not be listed is only not swept should the job be killed.
    void add(const std::filesystem::path& file, int fd) noexcept;
    // Ends the listing of `file`, before the job moves it into place, removes it or keeps it.
    // Nothing for a file not listed.
    void release(const std::filesystem::path& file) noexcept;

    // Removes the files listed by the records in `folder` whose jobs ended without releasing
    // them, then those records; answers the files removed. Never throws: what cannot be read or
    // removed stays.
    static std::vector<std::filesystem::path> removeLeftovers(const std::filesystem::path& folder);

  private:
    void append(const std::string& line) noexcept;

    int m_fd = -1;
    std::filesystem::path m_file;
    // The identity, as the record writes it, of each file listed and not yet released.
    std::map<std::filesystem::path, std::string> m_listed;
};

}  // namespace mirvo
