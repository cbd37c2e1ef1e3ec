// The model's side of background music: installing and removing a recording's track, and the two
// slow reads of it (length and beat), which run on pool threads on copies of what they need and
// come back by a queued call.
#include <QFile>
#include <cerrno>
#include <string>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

#include "app/model/AppModel.h"
#include "app/model/BundleFiles.h"
#include "core/FileIO.h"

namespace mirvo::app {
namespace {

namespace fs = std::filesystem;

const char* const kMusicFile = "music.m4a";
const char* const kCreditFile = "music-credit.txt";

[[noreturn]] void throwErrno(const std::string& what, const fs::path& path) {
    throw std::system_error(errno, std::generic_category(), what + " " + path.string());
}

// Closes a descriptor however the copy ends.
struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

// Copies `source` byte for byte over `destination`. The bytes go to a scratch file beside the
// destination first and reach the disk before the rename, so the old track stays whole until the
// new one is complete, and a failed copy leaves no leftovers. Throws std::system_error.
void copyOver(const fs::path& source, const fs::path& destination) {
    ScratchFile scratch = ScratchFile::createFresh(partialPath(destination));
    {
        const Descriptor in{::open(source.c_str(), O_RDONLY | O_CLOEXEC)};
        if (in.fd < 0) throwErrno("open", source);
        const Descriptor out{::open(scratch.path().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC)};
        if (out.fd < 0) throwErrno("open", scratch.path());
        char buffer[1 << 16];
        for (;;) {
            const ssize_t n = ::read(in.fd, buffer, sizeof buffer);
            if (n == 0) break;
            if (n < 0) {
                if (errno == EINTR) continue;
                throwErrno("read", source);
            }
            for (ssize_t written = 0; written < n;) {
                const ssize_t w =
                    ::write(out.fd, buffer + written, static_cast<size_t>(n - written));
                if (w < 0) {
                    if (errno == EINTR) continue;
                    throwErrno("write", destination);
                }
                written += w;
            }
        }
        if (::fsync(out.fd) != 0) throwErrno("flush", destination);
    }
    scratch.moveTo(destination);
}

// What the user reads after "Could not copy music: ": the system's words for the error, without
// the paths the exception carries for the log.
QString describe(const std::exception& error) {
    if (const auto* system = dynamic_cast<const std::system_error*>(&error))
        return QString::fromStdString(system->code().message());
    return QString::fromUtf8(error.what());
}

}  // namespace

std::optional<fs::path> AppModel::selectedMusicFile() const {
    if (!m_selected) return std::nullopt;
    return *m_selected / kMusicFile;
}

void AppModel::musicFileReplaced(const fs::path& file) {
    m_beatGrids.erase(file);
    ++m_musicFileVersions[file];
}

bool AppModel::setMusic(const fs::path& file) {
    const auto destination = selectedMusicFile();
    if (!destination) return false;
    std::error_code notSame;
    // Choosing the recording's own track again: copying it onto itself through a scratch file
    // would work, but there is nothing to copy; the resets below still run.
    if (!fs::equivalent(file, *destination, notSame)) {
        try {
            copyOver(file, *destination);
        } catch (const std::exception& error) {
            setErrorMessage(QStringLiteral("Could not copy music: ") + describe(error));
            return false;
        }
    }
    setMusicName(QFile::decodeName(file.filename().c_str()));
    musicFileReplaced(*destination);
    setMusicStart(0);
    setMusicEnd(0);
    loadMusicDuration();
    analyzeMusicIfNeeded();
    markRenderStale();
    return true;
}

void AppModel::removeMusic() {
    const auto music = selectedMusicFile();
    if (!music) return;
    std::error_code ignored;
    fs::remove(*music, ignored);
    fs::remove(*m_selected / kCreditFile, ignored);
    musicFileReplaced(*music);
    setMusicName(std::nullopt);
    setMusicStart(0);
    setMusicEnd(0);
    // A length still being read of the removed file must not bring it back.
    ++m_musicDurationRequest;
    setMusicDuration(0);
    markRenderStale();
}

void AppModel::loadMusicDuration() {
    const auto music = selectedMusicFile();
    if (!music) return;
    const std::uint64_t request = ++m_musicDurationRequest;
    if (!fileExists(*music)) {
        setMusicDuration(0);
        return;
    }
    runOnPool([reader = m_services.music, results = m_results, bundle = *m_selected, file = *music,
               request, this] {
        const double seconds = reader->duration(file);
        // `this` is only reached through the queued call, which never runs once the model is
        // gone.
        results.post([this, bundle, request, seconds] {
            if (m_selected == bundle && request == m_musicDurationRequest)
                setMusicDuration(seconds);
        });
    });
}

void AppModel::analyzeMusicIfNeeded() {
    const auto music = selectedMusicFile();
    if (!music || !fileExists(*music) || m_beatGrids.count(*music)) return;
    const std::uint64_t version = m_musicFileVersions[*music];
    runOnPool([reader = m_services.music, results = m_results, file = *music, version, this] {
        BeatGrid grid;
        try {
            grid = reader->beatGrid(file);
        } catch (...) {
            return;  // no grid and no message: the next selection or track tries again
        }
        results.post([this, file, version, grid] {
            if (m_musicFileVersions[file] != version) return;
            m_beatGrids[file] = grid;
            pushPreviewUpdate();
        });
    });
}

std::optional<EditPlanner::MusicInfo> AppModel::currentMusicInfo() const {
    const auto music = selectedMusicFile();
    if (!music || !fileExists(*music)) return std::nullopt;
    const auto grid = m_beatGrids.find(*music);
    if (grid == m_beatGrids.end()) return std::nullopt;
    return EditPlanner::MusicInfo{music->string(), grid->second, m_edit.musicStart,
                                  m_edit.musicEnd};
}

}  // namespace mirvo::app
