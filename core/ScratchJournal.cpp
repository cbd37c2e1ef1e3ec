#include "ScratchJournal.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace mirvo {

namespace {

// A record's lines, each ended by a newline; a line cut short by a crash is ignored:
//   "+ <identity> <path>"  a file listed, its path with '%', control bytes and DEL as %XX
//   "- <identity>"         the listing of that file ended
// The identity is four numbers: device, inode and the birth time's seconds and nanoseconds. A file
// system reuses the inode of a deleted file at once (ext4 hands the next new file the very same),
// so only the birth time tells a user's new file from the job's own; where the file system keeps
// no birth time it is 0 0 on both sides.
constexpr std::string_view kExtension = ".journal";

struct Identity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t bornSeconds = 0;
    std::uint64_t bornNanoseconds = 0;
    auto operator<=>(const Identity&) const = default;
};

// The identity and kind of `path` (not followed when a link), or of the open file `fd` when
// `path` is empty.
std::optional<std::pair<Identity, bool>> regularFileIdentity(int fd, const char* path) {
    struct statx info {};
    const int flags = *path ? AT_SYMLINK_NOFOLLOW : AT_EMPTY_PATH;
    if (::statx(fd, path, flags, STATX_TYPE | STATX_INO | STATX_BTIME, &info) != 0)
        return std::nullopt;
    Identity id{makedev(info.stx_dev_major, info.stx_dev_minor), info.stx_ino, 0, 0};
    if (info.stx_mask & STATX_BTIME) {
        id.bornSeconds = static_cast<std::uint64_t>(info.stx_btime.tv_sec);
        id.bornNanoseconds = info.stx_btime.tv_nsec;
    }
    return std::pair(id, S_ISREG(info.stx_mode));
}

std::optional<Identity> identityOfOpen(int fd) {
    const auto found = regularFileIdentity(fd, "");
    return found ? std::optional(found->first) : std::nullopt;
}

// The identity of the regular file at `path`; none for anything else or nothing.
std::optional<Identity> identityOfRegular(const std::filesystem::path& path) {
    const auto found = regularFileIdentity(AT_FDCWD, path.c_str());
    return found && found->second ? std::optional(found->first) : std::nullopt;
}

std::string text(const Identity& id) {
    return std::to_string(id.device) + " " + std::to_string(id.inode) + " " +
           std::to_string(id.bornSeconds) + " " + std::to_string(id.bornNanoseconds);
}

// Closes a descriptor however the work on it ends.
struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

std::string escaped(const std::string& path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(path.size());
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '%' || byte < 0x20 || byte == 0x7f) {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0xf];
        } else {
            out += c;
        }
    }
    return out;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::string> unescaped(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = hexValue(text[i + 1]);
        const int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

// Reads a number and the single space after it, if any.
bool readNumber(std::string_view& text, std::uint64_t& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data()) return false;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    if (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    return true;
}

// The files a record lists and has not released.
std::map<Identity, std::filesystem::path> listedIn(std::string_view text) {
    std::map<Identity, std::filesystem::path> listed;
    for (std::size_t end; (end = text.find('\n')) != std::string_view::npos;
         text.remove_prefix(end + 1)) {
        std::string_view line = text.substr(0, end);
        if (line.size() < 2 || line[1] != ' ') continue;
        const char kind = line[0];
        line.remove_prefix(2);
        Identity id;
        if (!readNumber(line, id.device) || !readNumber(line, id.inode) ||
            !readNumber(line, id.bornSeconds) || !readNumber(line, id.bornNanoseconds))
            continue;
        if (kind == '-') {
            listed.erase(id);
        } else if (kind == '+' && !line.empty()) {
            if (auto path = unescaped(line)) listed[id] = std::move(*path);
        }
    }
    return listed;
}

std::optional<std::string> readAll(int fd) {
    std::string bytes;
    char buffer[4096];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
        if (n == 0) return bytes;
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
        at += n;
    }
}

// Whether `path` still names the file open as `fd`: a sweep may have removed a record between
// its opening and its locking, and a new file may have taken its name.
bool namesFile(const std::filesystem::path& path, int fd) {
    const std::optional<Identity> named = identityOfRegular(path);
    return named && named == identityOfOpen(fd);
}

std::string randomName() {
    static std::atomic<std::uint64_t> counter{std::random_device{}()};
    return std::to_string(::getpid()) + "-" + std::to_string(counter++) + std::string(kExtension);
}

}  // namespace

ScratchJournal::ScratchJournal(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path file = folder / randomName();
        const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            throw std::system_error(errno, std::generic_category(), "create " + file.string());
        }
        // Held until the record is deleted, or until the process ends however it ends.
        if (::flock(fd, LOCK_EX) != 0) {
            const int error = errno;
            ::unlink(file.c_str());
            ::close(fd);
            throw std::system_error(error, std::generic_category(), "lock " + file.string());
        }
        if (!namesFile(file, fd)) {
            ::close(fd);
            continue;
        }
        m_fd = fd;
        m_file = std::move(file);
        return;
    }
    throw std::system_error(EEXIST, std::generic_category(),
                            "create a record in " + folder.string());
}

ScratchJournal::~ScratchJournal() {
    // Deleted while still locked: a sweep never reads a record its job is still ending.
    ::unlink(m_file.c_str());
    ::close(m_fd);
}

void ScratchJournal::append(const std::string& line) noexcept {
    std::string_view rest = line;
    while (!rest.empty()) {
        const ssize_t n = ::write(m_fd, rest.data(), rest.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
}

void ScratchJournal::add(const std::filesystem::path& file, int fd) noexcept {
    try {
        const std::optional<Identity> id = identityOfOpen(fd);
        if (!id) return;
        std::error_code error;
        const std::filesystem::path absolute = std::filesystem::absolute(file, error);
        if (error) return;
        m_listed[file] = text(*id);
        append("+ " + text(*id) + " " + escaped(absolute.string()) + "\n");
    } catch (const std::exception&) {
        // Out of memory: the file is only not listed.
    }
}

void ScratchJournal::release(const std::filesystem::path& file) noexcept {
    try {
        const auto listed = m_listed.find(file);
        if (listed == m_listed.end()) return;
        const std::string line = "- " + listed->second + "\n";
        m_listed.erase(listed);
        append(line);
    } catch (const std::exception&) {
        // Out of memory: the line is lost, and the identity check still guards the file.
    }
}

std::vector<std::filesystem::path> ScratchJournal::removeLeftovers(
    const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> removed;
    try {
        std::error_code error;
        for (std::filesystem::directory_iterator entry(folder, error);
             !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
            const std::filesystem::path& record = entry->path();
            if (record.extension() != kExtension) continue;
            const Descriptor open{::open(record.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC)};
            if (open.fd < 0) continue;
            // Locked: its job is still running.
            if (::flock(open.fd, LOCK_EX | LOCK_NB) != 0) continue;
            if (!namesFile(record, open.fd)) continue;
            const std::optional<std::string> content = readAll(open.fd);
            if (!content) continue;
            bool allGone = true;
            for (const auto& [id, file] : listedIn(*content)) {
                // Not there any more, or another file under that name: nothing of the job's.
                if (identityOfRegular(file) != id) continue;
                if (::unlink(file.c_str()) == 0)
                    removed.push_back(file);
                else if (errno != ENOENT)
                    allGone = false;  // tried again at the next sweep
            }
            if (allGone) ::unlink(record.c_str());
        }
    } catch (const std::exception&) {
        // Out of memory: the rest waits for the next sweep.
    }
    return removed;
}

}  // namespace mirvo
