// The model's side of background music: installing and removing a recording's track, and the slow
// copy of a chosen file and read of its length, which run on pool threads on copies of what they
// need and come back by a queued call (its beat is RecordingAnalyses').
#include <QFile>
#include <string>
#include <system_error>
#include <utility>

#include "app/model/AppModel.h"
#include "app/model/library/BundleFiles.h"
#include "app/model/system/UserWork.h"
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

bool AppModel::setMusic(const fs::path& file, std::optional<QString> name,
                        std::function<void(bool installed)> installed) {
    const auto destination = selectedMusicFile();
    if (!destination) return false;
    const std::uint64_t choice = ++m_musicChoice;
    std::error_code notSame;
    // Choosing the recording's own track again: copying it onto itself through a scratch file
    // would work, but there is nothing to copy; the resets still run.
    if (fs::equivalent(file, *destination, notSame)) {
        installMusic(file, std::move(name));
        if (installed) installed(true);
        return true;
    }
    // A long copy (a large file, a slow disk) goes on while the window answers; the track is put
    // in place by a rename on the GUI thread only if the user still wants it there. A name of the
    // choice's own: two choices in a row never write the same file.
    const fs::path bundle = *selected();
    const fs::path incoming = bundle / (".music-" + std::to_string(choice) + ".m4a");
    startUserWork([file, incoming, bundle, choice, results = m_results, name = std::move(name),
                   installed = std::move(installed), this]() mutable {
        std::optional<QString> failure;
        try {
            copyFileOver(file, incoming);
        } catch (const std::exception& error) {
            failure = describe(error);
        }
        // `this` is only reached through the queued call, which never runs once the model is
        // gone.
        results.post([=, this, name = std::move(name), installed = std::move(installed)] {
            std::error_code ignored;
            const auto done = [&](bool outcome) {
                if (!outcome) fs::remove(incoming, ignored);
                if (installed) installed(outcome);
            };
            if (selected() != bundle || choice != m_musicChoice) return done(false);
            if (failure) {
                m_status.setErrorMessage(QStringLiteral("Could not copy music: ") + *failure);
                return done(false);
            }
            std::error_code renamed;
            fs::rename(incoming, bundle / kMusicFile, renamed);
            if (renamed) {
                m_status.setErrorMessage(QStringLiteral("Could not copy music: ") +
                                         QString::fromStdString(renamed.message()));
                return done(false);
            }
            installMusic(file, name);
            done(true);
        });
    });
    return true;
}

void AppModel::installMusic(const fs::path& file, std::optional<QString> name) {
    const auto destination = selectedMusicFile();
    m_editSession.setMusicName(name ? std::move(*name)
                                    : QFile::decodeName(file.filename().c_str()));
    m_analyses->musicFileReplaced(*destination);
    m_editSession.setMusicStart(0);
    m_editSession.setMusicEnd(0);
    loadMusicDuration();
    m_analyses->analyzeMusicIfNeeded();
    markRenderStale();
}

void AppModel::removeMusic() {
    const auto music = selectedMusicFile();
    if (!music) return;
    // A track still being copied is not put in place after its removal.
    ++m_musicChoice;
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
