#pragma once
// What the user is told of a track that stopped or switched during a take (see core/TrackLog.h):
// a few words for the panels that float over the take, and a sentence for the recording's
// message, which it keeps for as long as the recording is there. Any thread.
#include <QString>
#include <QStringList>
#include <filesystem>

#include "core/TrackLog.h"

namespace mirvo::app::TrackWarnings {

// "Microphone stopped".
QString title(const TrackChange& change);
// "The microphone stopped at 0:42 — …", the time on the recording's own clock.
QString sentence(const TrackChange& change);
// The sentences of the changes the bundle's "tracks.json" holds, in their order; none when it
// holds none or cannot be read.
QStringList of(const std::filesystem::path& bundle);

}  // namespace mirvo::app::TrackWarnings
