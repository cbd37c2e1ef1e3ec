#pragma once
// The files of a take as a crash or a failed stop leaves them, written the way capture writes
// them: a fragmented master movie whose fragment being gathered is lost, and a journal whose last
// line is cut short.
#include <QColor>
#include <QImage>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "capture/EventJournal.h"
#include "capture/MasterMovieWriter.h"
#include "core/FileIO.h"
#include "core/InputEvent.h"

namespace mirvo::app::testing {

inline constexpr int kTakeWidth = 96, kTakeHeight = 64;
inline constexpr double kTakeFps = 30;

// Writes `pictures` pictures 1/30 s apart into a master movie as capture does; unless `finished`,
// the sink is dropped without completing the file, as a crash leaves it: the fragment being
// gathered is lost.
inline void writeMaster(const std::filesystem::path& file, int pictures, bool finished) {
    std::unique_ptr<capture::MasterSink> sink =
        capture::makeMasterMovieSink(file, kTakeWidth, kTakeHeight);
    QImage picture(kTakeWidth, kTakeHeight, QImage::Format_RGB32);
    for (int i = 0; i < pictures; ++i) {
        picture.fill(QColor::fromHsv((i * 11) % 360, 200, 220));
        sink->write(picture, i / kTakeFps);
    }
    if (finished) sink->finish();
}

// The journal as capture leaves it at a crash: its lines, then a last line cut short.
inline void writeJournal(const std::filesystem::path& file, const std::vector<InputEvent>& events) {
    {
        capture::EventJournal journal(file);
        for (const InputEvent& e : events) journal.append(e);
    }
    std::string bytes = readFile(file);
    bytes += R"({"button":0,"kind":"cli)";
    replaceFile(file, bytes);
}

}  // namespace mirvo::app::testing
