#pragma once
// Whole-file reads and writes. Every whole-file write of the project goes through replaceFile
// (replaceBundleFile inside a recording's bundle) so that a crash or a full disk never leaves a
// half-written file where a good one stood.
// Errors are std::system_error carrying errno and the path.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

namespace mirvo {

std::string readFile(const std::filesystem::path& path);

// Reads a file of a folder that may have come from anyone, such as a recording's bundle: only a
// regular file of at most `limit` bytes, opened without following a symbolic link in its place
// and without waiting, so that a FIFO, a device or a link to one is refused and never read.
// Throws std::system_error: ELOOP for a link, EINVAL for anything but a regular file, EFBIG past
// the limit, else the system's error.
std::string readBundleFile(const std::filesystem::path& path, std::size_t limit);
// The same for a relative `path` taken from the open folder `folder` (as openat takes it).
std::string readBundleFileAt(int folder, const std::filesystem::path& path, std::size_t limit);

// Writes `bytes` to a temporary file in the target's folder, flushes it to disk and renames it
// over `path`. On failure the temporary is removed and any previous file at `path` is untouched.
// The result is what a plain write would leave: a replaced file keeps its mode (and its owner and
// group where the system allows), a new file gets 0666 under the umask, and a symbolic link is
// written through: the link stays and its target is replaced, in the target's folder.
void replaceFile(const std::filesystem::path& path, std::string_view bytes);

// replaceFile for a file of a folder that may have come from anyone, such as a recording's
// bundle: the bytes stay inside the folder. A symbolic link standing at `path` is replaced by a
// regular file rather than written through, and a folder that is itself a symbolic link is
// refused (ELOOP) with nothing written. A regular file replaced keeps its mode as replaceFile
// keeps it.
void replaceBundleFile(const std::filesystem::path& path, std::string_view bytes);

// Where a long job writes a file until it is complete: beside the destination, so that the final
// rename stays on one file system ("Demo.mp4" → "Demo.partial.mp4").
std::filesystem::path partialPath(const std::filesystem::path& destination);

// Copies `source` byte for byte over `destination`. The bytes go to a scratch file beside the
// destination (see partialPath) and reach the disk before the rename, so an earlier file stays
// whole until the new one is complete, and a failed copy leaves no leftovers. Throws
// std::system_error, or std::filesystem_error for the final rename.
void copyFileOver(const std::filesystem::path& source, const std::filesystem::path& destination);

// Brings a file's bytes, or a folder's entries, to the disk. Throws std::system_error.
void flushToDisk(const std::filesystem::path& path);

// Renames `file` to `wanted`, or, when a file has that name, to the first free name of the kind
// ScratchFile::createFresh takes ("settings.json.bad", "settings.json-2.bad", ...); an existing
// file is never replaced. Answers the name taken. Throws std::system_error.
std::filesystem::path moveToFreeName(const std::filesystem::path& file,
                                     const std::filesystem::path& wanted);

class ScratchJournal;

// A file a job writes and owns: deleted when destroyed, unless it was kept or moved into place.
// So a failed or cancelled job leaves neither its own leftovers nor a damaged previous file.
class ScratchFile {
public:
    // Removes any file already at `file`.
    explicit ScratchFile(std::filesystem::path file);
    // Creates a new, empty file named like `wanted`, never taking a name that is already there:
    // `wanted` itself when free, else "name-2.ext", "name-3.ext", ... ("Demo.video.mp4" →
    // "Demo.video-2.mp4"). Created exclusively, so a file that appears meanwhile is not touched.
    // Throws std::system_error. Given a journal, which must outlive the value, the file is
    // listed there until it is moved into place, removed or kept.
    static ScratchFile createFresh(const std::filesystem::path& wanted,
                                   ScratchJournal* journal = nullptr);
    ~ScratchFile();
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    // The file's ownership moves along; the moved-from value owns nothing.
    ScratchFile(ScratchFile&& other) noexcept
        : m_file(std::move(other.m_file)),
          m_owned(std::exchange(other.m_owned, false)),
          m_journal(std::exchange(other.m_journal, nullptr)) {}
    ScratchFile& operator=(ScratchFile&&) = delete;

    const std::filesystem::path& path() const noexcept { return m_file; }
    // Leaves the file on disk.
    void keep() noexcept;
    // Renames the file over `destination` (replacing it). Throws std::filesystem_error.
    void moveTo(const std::filesystem::path& destination);

private:
    ScratchFile(std::filesystem::path file, ScratchJournal* journal)
        : m_file(std::move(file)), m_journal(journal) {}
    // Ends the journal's listing of the file, before the file is moved, removed or kept.
    void release() noexcept;

    std::filesystem::path m_file;
    bool m_owned = true;
    ScratchJournal* m_journal = nullptr;
};

}  // namespace mirvo
