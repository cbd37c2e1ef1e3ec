#include "app/model/recording/TrackWarnings.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>

#include "app/model/library/BundleFiles.h"
#include "app/model/library/SessionItem.h"
#include "core/SessionBundle.h"

namespace mirvo::app::TrackWarnings {

namespace {

using Track = TrackChange::Track;
using Kind = TrackChange::Kind;

// Whole seconds as the stop panel counts them; a time from a damaged file stays in range.
QString at(double t) {
    const double whole = std::floor(t);
    return clockText(
        std::isfinite(whole) && whole > 0
            ? static_cast<qint64>(std::min(whole, double(std::numeric_limits<int>::max())))
            : 0);
}

QString device(const TrackChange& change) {
    return QString::fromStdString(change.device.value_or(std::string()));
}

}  // namespace

QString title(const TrackChange& change) {
    if (change.kind == Kind::switched) {
        if (change.track == Track::systemAudio)
            return QStringLiteral("System audio now from ") + device(change);
        return QStringLiteral("Microphone now ") + device(change);
    }
    switch (change.track) {
        case Track::input:
            return QStringLiteral("Clicks and typing stopped");
        case Track::microphone:
            return QStringLiteral("Microphone stopped");
        case Track::systemAudio:
            break;
    }
    return QStringLiteral("System audio stopped");
}

QString sentence(const TrackChange& change) {
    const QString when = at(change.t);
    if (change.kind == Kind::switched)
        return (change.track == Track::systemAudio ? QStringLiteral("The system audio")
                                                   : QStringLiteral("The microphone")) +
               QStringLiteral(" moved to “") + device(change) + QStringLiteral("” at ") + when +
               QStringLiteral(", when it became the default.");
    switch (change.track) {
        case Track::input:
            return QStringLiteral("Clicks and typing weren't recorded after ") + when +
                   QStringLiteral(
                       " — Mirvo lost its connection to the X server, so the automatic edit "
                       "has nothing to follow from there.");
        case Track::microphone:
            return QStringLiteral("The microphone stopped at ") + when +
                   QStringLiteral(
                       " — it was unplugged or PulseAudio or PipeWire lost it, so the narration "
                       "ends there.");
        case Track::systemAudio:
            break;
    }
    return QStringLiteral("The system audio stopped at ") + when +
           QStringLiteral(
               " — PulseAudio or PipeWire had no output left to record, so the system audio ends "
               "there.");
}

QStringList of(const std::filesystem::path& bundle) {
    QStringList sentences;
    const std::filesystem::path file = SessionBundle{bundle, {}, {}}.trackLogURL();
    // A few lines per change: what meta.json may hold bounds it well.
    if (const auto log = readJsonFile<TrackLog>(file, SessionBundle::kMetaLimit))
        for (const TrackChange& change : log->changes) sentences << sentence(change);
    return sentences;
}

}  // namespace mirvo::app::TrackWarnings
