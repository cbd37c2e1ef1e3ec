#include "TakeRecovery.h"

#include <QSize>
#include <algorithm>
#include <exception>
#include <optional>
#include <system_error>
#include <utility>

#include "core/FileIO.h"
#include "core/Json.h"
#include "core/Jsonl.h"
#include "core/SessionBundle.h"
#include "core/TrackLog.h"
#include "platform/media/AudioReader.h"
#include "platform/media/VideoDecoder.h"

namespace mirvo::app::TakeRecovery {

namespace {

namespace fs = std::filesystem;

bool isFile(const fs::path& path) {
    std::error_code ignored;
    return fs::is_regular_file(path, ignored);
}

// Whether anything at all stands at `path`, a dangling link included.
bool anythingAt(const fs::path& path) {
    std::error_code ignored;
    return fs::exists(fs::symlink_status(path, ignored));
}

struct MasterFacts {
    QSize size;
    double picturesEnd = 0;
};

// What the master bears out, when it holds a picture that decodes; none otherwise. A file cut
// short opens like any other, so its first picture is decoded to tell it from garbage.
std::optional<MasterFacts> masterFacts(const fs::path& movie) {
    try {
        platform::VideoDecoder decoder(movie);
        const QSize size = decoder.size();
        if (size.isEmpty() || !decoder.next()) return std::nullopt;
        const std::optional<double> end = platform::VideoDecoder::picturesEnd(movie);
        if (!end) return std::nullopt;
        return MasterFacts{size, *end};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Whether a movie or a sound file holds a picture or a sample; true when it cannot be read, as
// nothing can then be said of what it holds.
bool holdsPicture(const fs::path& movie) {
    try {
        return platform::VideoDecoder(movie).next().has_value();
    } catch (const std::exception&) {
        return true;
    }
}

bool holdsSound(const fs::path& file) {
    try {
        float sample = 0;
        return platform::AudioReader(file).read({&sample, 1}) > 0;
    } catch (const std::exception&) {
        return true;
    }
}

}  // namespace

bool recover(const fs::path& folder) {
    SessionBundle bundle{folder, {}, {}};
    // Whatever a "meta.json" holds, it is the user's or capture's, not ours to replace.
    if (anythingAt(bundle.metaURL())) return false;
    if (!isFile(bundle.screenMovieURL()) || !isFile(bundle.eventsURL())) return false;

    try {
        // The journal's times are already on the session clock: capture rebases each line on the
        // first picture before it writes it.
        bundle.events = JSONL::decode<InputEvent>(
            readBundleFile(bundle.eventsURL(), SessionBundle::kEventsLimit));
    } catch (const std::exception&) {
        return false;
    }
    const std::optional<MasterFacts> master = masterFacts(bundle.screenMovieURL());
    if (!master) return false;

    // The time the last surviving picture stops showing: the length the render gives a master
    // cut short, so the two agree (a finished take ends a frame sooner, at that picture's start).
    bundle.meta.pixelWidth = master->size.width();
    bundle.meta.pixelHeight = master->size.height();
    bundle.meta.scaleFactor = 1;
    bundle.meta.nominalFPS = 60;
    bundle.meta.duration = master->picturesEnd;
    // Where a side track's first sample lay capture keeps in "tracks.json" as soon as it knows.
    // A take cut off before that has its tracks laid on the first picture, which they start
    // within moments of, rather than left out.
    TrackLog kept;
    if (isFile(bundle.trackLogURL())) {
        try {
            kept = json::decode<TrackLog>(
                readBundleFile(bundle.trackLogURL(), SessionBundle::kMetaLimit));
        } catch (const std::exception&) {
        }
    }
    const auto sideOffset = [](const fs::path& file,
                               std::optional<double> offset) -> std::optional<double> {
        if (isFile(file)) return offset.value_or(0.0);
        return std::nullopt;
    };
    bundle.meta.narrationOffset = sideOffset(bundle.narrationURL(), kept.narrationOffset);
    bundle.meta.webcamOffset = sideOffset(bundle.webcamURL(), kept.webcamOffset);
    bundle.meta.systemAudioOffset = sideOffset(bundle.systemAudioURL(), kept.systemAudioOffset);

    // In time order as a stop leaves them; the input of the lost last pictures would point the
    // edit past the end of the movie.
    const double end = bundle.meta.duration;
    std::erase_if(bundle.events, [end](const InputEvent& e) { return e.t < 0 || e.t > end; });
    std::stable_sort(bundle.events.begin(), bundle.events.end(),
                     [](const InputEvent& a, const InputEvent& b) { return a.t < b.t; });

    try {
        bundle.writeMetadata();
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

bool holdsAnythingRecorded(const fs::path& folder) {
    const SessionBundle bundle{folder, {}, {}};
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const fs::path& file = it->path();
        if (!isFile(file)) return true;
        std::error_code unsized;
        if (fs::file_size(file, unsized) == 0 && !unsized) continue;
        if (file == bundle.screenMovieURL() || file == bundle.webcamURL()) {
            if (holdsPicture(file)) return true;
        } else if (file == bundle.narrationURL() || file == bundle.systemAudioURL()) {
            if (holdsSound(file)) return true;
        } else {
            return true;
        }
    }
    // A folder that cannot be listed may hold anything.
    return error && error != std::errc::no_such_file_or_directory;
}

std::vector<fs::path> recoverCutOffTakes(const fs::path& sessionsFolder) {
    std::vector<fs::path> recovered;
    std::error_code error;
    for (fs::directory_iterator it(sessionsFolder, error), end; !error && it != end;
         it.increment(error)) {
        const fs::path& bundle = it->path();
        if (bundle.extension() == ".mirvo" && recover(bundle)) recovered.push_back(bundle);
    }
    return recovered;
}

}  // namespace mirvo::app::TakeRecovery
