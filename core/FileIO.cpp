#include "FileIO.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <system_error>

#include "ScratchJournal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mirvo {

namespace {

[[noreturn]] void throwErrno(int err, const std::string& what, const std::filesystem::path& path) {
    throw std::system_error(err, std::generic_category(), what + " " + path.string());
}

// Closes a descriptor however the work on it ends.
struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

// Closes the descriptor and, unless released, removes the temporary file from its folder.
class TemporaryFile {
  public:
    TemporaryFile(int folder, int fd, std::string name)
        : m_folder(folder), m_fd(fd), m_name(std::move(name)) {}
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (m_fd >= 0) ::close(m_fd);
        if (!m_kept) ::unlinkat(m_folder, m_name.c_str(), 0);
    }
    int fd() const { return m_fd; }
    // Relative to the folder.
    const std::string& name() const { return m_name; }
    int close() {
        const int rc = ::close(m_fd);
        m_fd = -1;
        return rc;
    }
    void keep() { m_kept = true; }

  private:
    int m_folder;
    int m_fd;
    std::string m_name;
    bool m_kept = false;
};

// A new temporary file in the open `folder`, named after `target`, which it is to replace.
TemporaryFile createTemporaryIn(int folder, const std::filesystem::path& target) {
    static std::atomic<unsigned> counter{0};
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on `"." + std::string`.
    std::string base = ".";
    base += target.filename().string();
    base += ".tmp-";
    base += std::to_string(::getpid());
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = base + "-" + std::to_string(counter++);
        // 0666 under the umask: the mode a plain write would give a new file. O_EXCL never
        // follows a link, so the temporary is always a new file of this folder.
        const int fd =
            ::openat(folder, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) return TemporaryFile(folder, fd, std::move(candidate));
        if (errno != EEXIST) throwErrno(errno, "create temporary file for", target);
    }
    throwErrno(EEXIST, "create temporary file for", target);
}

// The file a write to `path` lands in: a symbolic link is followed to its target, however many
// links deep, so that the link stays and the target gets the bytes. A dangling link names the
// file to create.
std::filesystem::path writeTarget(const std::filesystem::path& path) {
    std::filesystem::path current = path;
    for (int hops = 0;; ++hops) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0) {
            if (errno == ENOENT) return current;
            throwErrno(errno, "inspect", current);
        }
        if (!S_ISLNK(info.st_mode)) return current;
        // The kernel's own limit on links followed in one path.
        if (hops == 40) throwErrno(ELOOP, "follow links of", path);
        std::error_code error;
        const std::filesystem::path link = std::filesystem::read_symlink(current, error);
        if (error) throwErrno(error.value(), "follow link", current);
        current = link.is_absolute() ? link : current.parent_path() / link;
    }
}

// Gives the replacement the owner, group and permission bits of the file it replaces, as an
// in-place write would have kept them. Another owner is kept only where the system allows it.
void keepAttributes(int fd, const struct stat& previous, const std::filesystem::path& path) {
    if (::fchown(fd, previous.st_uid, previous.st_gid) != 0) {
        if (errno != EPERM) throwErrno(errno, "keep the owner of", path);
        // Not allowed to give the file away; a group of ours may still be kept.
        if (::fchown(fd, static_cast<uid_t>(-1), previous.st_gid) != 0 && errno != EPERM)
            throwErrno(errno, "keep the group of", path);
    }
    // After the owner: changing it may clear the set-id bits.
    if (::fchmod(fd, previous.st_mode & 07777) != 0) throwErrno(errno, "keep the mode of", path);
}

// The folder of a bundle's `file`, spelled so that opening it without following a link refuses a
// link in the folder's own place: "a/b/" or "a/b/." would follow a link "b" despite O_NOFOLLOW.
std::filesystem::path bundleFolderOf(const std::filesystem::path& file) {
    std::string folder = file.parent_path().lexically_normal().string();
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder.empty() ? std::filesystem::path(".") : std::filesystem::path(folder);
}

// Writes `bytes` as the file `path` names in the open `folder` (its own folder): through a new
// temporary file renamed over the name, so a link standing there is itself replaced.
void replaceIn(int folder, const std::filesystem::path& path, std::string_view bytes) {
    const std::string name = path.filename().string();
    if (name.empty() || name == "." || name == "..") throwErrno(EISDIR, "replace", path);
    struct stat previous {};
    const bool replacing = ::fstatat(folder, name.c_str(), &previous, AT_SYMLINK_NOFOLLOW) == 0 &&
                           S_ISREG(previous.st_mode);
    TemporaryFile temp = createTemporaryIn(folder, path);
    if (replacing) keepAttributes(temp.fd(), previous, path);
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(temp.fd(), bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            throwErrno(errno, "write", path);
        }
        written += static_cast<std::size_t>(n);
    }
    // The data must be on disk before the rename makes it the file, or a power cut could leave
    // an empty file under the real name.
    if (::fsync(temp.fd()) != 0) throwErrno(errno, "flush", path);
    if (temp.close() != 0) throwErrno(errno, "close", path);
    if (::renameat(folder, temp.name().c_str(), folder, name.c_str()) != 0)
        throwErrno(errno, "replace", path);
    temp.keep();
    // Make the rename itself durable; failing to open the folder costs only that guarantee.
    const Descriptor sync{::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (sync.fd >= 0) ::fsync(sync.fd);
}

// Reads all of the open `fd`, failing once it holds more than `limit` bytes.
std::string readAll(int fd, const std::filesystem::path& path, std::size_t limit) {
    std::string bytes;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            throwErrno(errno, "read", path);
        }
        if (static_cast<std::size_t>(n) > limit - bytes.size())
            throwErrno(EFBIG, "read more than " + std::to_string(limit) + " bytes of", path);
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
}

// The names a fresh file for `wanted` may take, n from 1: `wanted` itself, then "name-2.ext",
// "name-3.ext", ...
constexpr int kFreeNameTries = 1000;
std::filesystem::path freeNameCandidate(const std::filesystem::path& wanted, int n) {
    if (n == 1) return wanted;
    std::filesystem::path candidate = wanted.parent_path() / wanted.stem();
    // Appended piece by piece: GCC 12 at -O3 warns falsely about "-" + std::string.
    candidate += "-";
    candidate += std::to_string(n) + wanted.extension().string();
    return candidate;
}

// Renames without replacing a file at `to`: false when one is there.
bool renameUnlessTaken(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EEXIST) return false;
    if (errno != EINVAL && errno != ENOSYS) throwErrno(errno, "rename", from);
    // A file system without the flag: a hard link is refused as well when the name is taken.
    if (::link(from.c_str(), to.c_str()) != 0) {
        if (errno == EEXIST) return false;
        throwErrno(errno, "rename", from);
    }
    if (::unlink(from.c_str()) != 0) throwErrno(errno, "rename", from);
    return true;
}

}  // namespace

std::string readFile(const std::filesystem::path& path) {
    const Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0) throwErrno(errno, "open", path);
    return readAll(file.fd, path, std::string::npos);
}

std::string readBundleFile(const std::filesystem::path& path, std::size_t limit) {
    return readBundleFileAt(AT_FDCWD, path, limit);
}

std::string readBundleFileAt(int folder, const std::filesystem::path& path, std::size_t limit) {
    // Without O_NONBLOCK, opening a FIFO waits for a writer that never comes; with it, the open
    // returns at once and fstat tells what the file is before anything is read.
    const Descriptor file{
        ::openat(folder, path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC)};
    if (file.fd < 0) {
        if (errno == ELOOP) throwErrno(ELOOP, "open (a symbolic link is not followed)", path);
        throwErrno(errno, "open", path);
    }
    struct stat info {};
    if (::fstat(file.fd, &info) != 0) throwErrno(errno, "inspect", path);
    if (!S_ISREG(info.st_mode)) throwErrno(EINVAL, "read (not a regular file)", path);
    if (static_cast<std::uintmax_t>(info.st_size) > limit)
        throwErrno(EFBIG, "read more than " + std::to_string(limit) + " bytes of", path);
    return readAll(file.fd, path, limit);
}

void replaceFile(const std::filesystem::path& requested, std::string_view bytes) {
    const std::filesystem::path path = writeTarget(requested);
    const std::filesystem::path parent = path.parent_path();
    const Descriptor folder{
        ::open(parent.empty() ? "." : parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)};
    if (folder.fd < 0) throwErrno(errno, "open the folder of", path);
    replaceIn(folder.fd, path, bytes);
}

void replaceBundleFile(const std::filesystem::path& path, std::string_view bytes) {
    const std::filesystem::path folderPath = bundleFolderOf(path);
    const Descriptor folder{
        ::open(folderPath.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
    if (folder.fd < 0) {
        const int err = errno;
        struct stat info {};
        // O_PATH opens a link itself, and O_DIRECTORY then fails on it with ENOTDIR.
        if (::lstat(folderPath.c_str(), &info) == 0 && S_ISLNK(info.st_mode))
            throwErrno(ELOOP, "write (its folder is a symbolic link, not followed)", path);
        throwErrno(err, "open the folder of", path);
    }
    replaceIn(folder.fd, path, bytes);
}

std::filesystem::path partialPath(const std::filesystem::path& destination) {
    std::filesystem::path partial = destination;
    partial.replace_extension(".partial" + destination.extension().string());
    return partial;
}

void copyFileOver(const std::filesystem::path& source, const std::filesystem::path& destination) {
    ScratchFile scratch = ScratchFile::createFresh(partialPath(destination));
    {
        const Descriptor in{::open(source.c_str(), O_RDONLY | O_CLOEXEC)};
        if (in.fd < 0) throwErrno(errno, "open", source);
        const Descriptor out{::open(scratch.path().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC)};
        if (out.fd < 0) throwErrno(errno, "open", scratch.path());
        char buffer[1 << 16];
        for (;;) {
            const ssize_t n = ::read(in.fd, buffer, sizeof buffer);
            if (n == 0) break;
            if (n < 0) {
                if (errno == EINTR) continue;
                throwErrno(errno, "read", source);
            }
            for (ssize_t written = 0; written < n;) {
                const ssize_t w =
                    ::write(out.fd, buffer + written, static_cast<size_t>(n - written));
                if (w < 0) {
                    if (errno == EINTR) continue;
                    throwErrno(errno, "write", destination);
                }
                written += w;
            }
        }
        if (::fsync(out.fd) != 0) throwErrno(errno, "flush", destination);
    }
    scratch.moveTo(destination);
}

void flushToDisk(const std::filesystem::path& path) {
    const Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0) throwErrno(errno, "open", path);
    if (::fsync(file.fd) != 0) throwErrno(errno, "flush", path);
}

std::filesystem::path moveToFreeName(const std::filesystem::path& file,
                                     const std::filesystem::path& wanted) {
    for (int n = 1; n <= kFreeNameTries; ++n) {
        std::filesystem::path candidate = freeNameCandidate(wanted, n);
        if (renameUnlessTaken(file, candidate)) return candidate;
    }
    throwErrno(EEXIST, "rename", file);
}

ScratchFile::ScratchFile(std::filesystem::path file) : m_file(std::move(file)) {
    std::error_code ignored;
    std::filesystem::remove(m_file, ignored);
}

ScratchFile ScratchFile::createFresh(const std::filesystem::path& wanted, ScratchJournal* journal) {
    for (int n = 1; n <= kFreeNameTries; ++n) {
        std::filesystem::path candidate = freeNameCandidate(wanted, n);
        // The mode a plain write gives a new file under the umask.
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            if (journal) journal->add(candidate, fd);
            ::close(fd);
            return ScratchFile(std::move(candidate), journal);
        }
        if (errno != EEXIST) throwErrno(errno, "create", candidate);
    }
    throwErrno(EEXIST, "create", wanted);
}

ScratchFile::~ScratchFile() {
    if (!m_owned) return;
    release();
    std::error_code ignored;
    std::filesystem::remove(m_file, ignored);
}

void ScratchFile::release() noexcept {
    if (m_journal) m_journal->release(m_file);
}

void ScratchFile::keep() noexcept {
    if (m_owned) release();
    m_owned = false;
}

void ScratchFile::moveTo(const std::filesystem::path& destination) {
    // Released first: a kill in between leaves at worst a scratch file, never a listing of a
    // name the job has given up.
    release();
    std::filesystem::rename(m_file, destination);
    m_owned = false;
}

}  // namespace mirvo
