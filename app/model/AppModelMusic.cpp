// The model's side of background music: installing and removing a recording's track, and the slow
// read of its length, which runs on a pool thread on copies of what it needs and comes back by a
// queued call (its beat is RecordingAnalyses').
#include <QFile>
#include <system_error>
#include <utility>

#include "app/model/AppModel.h"
#include "app/model/library/BundleFiles.h"
#include "core/FileIO.h"

namespace mirvo::app {
namespace {

namespace fs = std::filesystem;

const char* const kMusicFile = "music.m4a";
const char* const kCreditFile = "music-credit.txt";

// What the user reads after "Could not copy music: ": the system's words for the error, without
// the paths the exception carries for the log.
QString describe(const std::exception& error) {
    if (const auto* system = dynamic_cast<const std::system_error*>(&error))
        return QString::fromStdString(system->code().message());
    return QString::fromUtf8(error.what());
}

}  // namespace

std::optional<fs::path> AppModel::selectedMusicFile() const {
    if (!selected()) return std::nullopt;
    return *selected() / kMusicFile;
}

bool AppModel::setMusic(const fs::path& file, std::optional<QString> name) {
    const auto destination = selectedMusicFile();
    if (!destination) return false;
    std::error_code notSame;
    // Choosing the recording's own track again: copying it onto itself through a scratch file
    // would work, but there is nothing to copy; the resets below still run.
    if (!fs::equivalent(file, *destination, notSame)) {
        try {
            copyFileOver(file, *destination);
        } catch (const std::exception& error) {
            m_status.setErrorMessage(QStringLiteral("Could not copy music: ") + describe(error));
            return false;
        }
    }
    m_editSession.setMusicName(name ? std::move(*name)
                                    : QFile::decodeName(file.filename().c_str()));
    m_analyses->musicFileReplaced(*destination);
    m_editSession.setMusicStart(0);
    m_editSession.setMusicEnd(0);
    loadMusicDuration();
    m_analyses->analyzeMusicIfNeeded();
    markRenderStale();
    return true;
}

void AppModel::removeMusic() {
    const auto music = selectedMusicFile();
    if (!music) return;
    std::error_code ignored;
    fs::remove(*music, ignored);
    fs::remove(*selected() / kCreditFile, ignored);
    m_analyses->musicFileReplaced(*music);
    m_editSession.setMusicName(std::nullopt);
    m_editSession.setMusicStart(0);
    m_editSession.setMusicEnd(0);
    // A length still being read of the removed file must not bring it back.
    ++m_musicDurationRequest;
    m_editSession.setMusicDuration(0);
    markRenderStale();
}

void AppModel::loadMusicDuration() {
    const auto music = selectedMusicFile();
    if (!music) return;
    const std::uint64_t request = ++m_musicDurationRequest;
    if (!fileExists(*music)) {
        m_editSession.setMusicDuration(0);
        return;
    }
    runOnPool([reader = m_services.music, results = m_results, bundle = *selected(), file = *music,
               request, this] {
        const double seconds = reader->duration(file);
        // `this` is only reached through the queued call, which never runs once the model is
        // gone.
        results.post([this, bundle, request, seconds] {
            if (selected() == bundle && request == m_musicDurationRequest)
                m_editSession.setMusicDuration(seconds);
        });
    });
}

}  // namespace mirvo::app
