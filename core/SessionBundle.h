#pragma once
// One recording on disk: a folder holding media, "meta.json", "events.jsonl", the edit plan and
// analysis caches. A plain value; load and writeMetadata run on the caller's thread.
#include <cstddef>
#include <filesystem>
#include <string_view>
#include <vector>

#include "InputEvent.h"
#include "SessionMeta.h"

namespace mirvo {

struct SessionBundle {
    // The most that is read of a bundle's files (see readBundleFile), far above what a recording
    // ever writes: a bundle may come from anyone, and its files must not make the application
    // hold more. Events and the plan's cursor track grow with the take: a gigabyte is some
    // thirty hours of the pointer moving all the time.
    static constexpr std::size_t kMetaLimit = std::size_t{1} << 20;
    static constexpr std::size_t kEventsLimit = std::size_t{1} << 30;
    static constexpr std::size_t kEditPlanLimit = std::size_t{1} << 30;

    std::filesystem::path url;
    SessionMeta meta;
    std::vector<InputEvent> events;

    std::filesystem::path screenMovieURL() const { return url / "screen.mov"; }
    std::filesystem::path narrationURL() const { return url / "narration.wav"; }
    std::filesystem::path webcamURL() const { return url / "webcam.mov"; }
    std::filesystem::path systemAudioURL() const { return url / "system.wav"; }
    std::filesystem::path eventsURL() const { return url / "events.jsonl"; }
    std::filesystem::path metaURL() const { return url / "meta.json"; }
    std::filesystem::path editPlanURL() const { return url / "editplan.json"; }
    // What capture learned of the side tracks as the take went (see TrackLog.h).
    std::filesystem::path trackLogURL() const { return url / "tracks.json"; }

    // Reads "meta.json" (as readMeta) then "events.jsonl", each a regular file within its limit;
    // both must exist and decode. Fails with std::system_error (file system) or json::DecodeError.
    static SessionBundle load(const std::filesystem::path& folder);

    // The folder's "meta.json", read with readBundleFile and decoded as decodeMeta does.
    static SessionMeta readMeta(const std::filesystem::path& folder);
    // "meta.json" as a record, or as a plain document. Invalid UTF-8 (a window title from a
    // misbehaving program) is replaced as writing replaces it, rather than hiding the recording.
    // Throws json::DecodeError.
    static SessionMeta decodeMeta(std::string_view bytes);
    static json::Json parseMetaDocument(std::string_view bytes);

    // Creates the folder (and its parents) and writes "events.jsonl" and then "meta.json", each
    // through a temporary file inside the folder (replaceBundleFile: a link there is replaced,
    // never followed). Both are encoded first, so a record that cannot be written
    // (json::EncodeError) leaves the folder as it was.
    void writeMetadata() const;

    // A side file an edit plan names (music, narration, system audio, webcam): the path as given
    // when a file is there and it lies inside the bundle (after resolving "..", symlinks),
    // else the file of that name inside the bundle. Only the name's last component is used there,
    // so a stored plan cannot reach outside the bundle ("../x.wav", "/home/x.wav"). Throws
    // std::filesystem::filesystem_error when that file of the bundle is a symlink leading out.
    static std::filesystem::path resolveSideFile(const std::filesystem::path& folder,
                                                 const std::string& file);

    // The exact bytes of "meta.json".
    static std::string encodeMeta(const SessionMeta& meta);
    // The same layout for a "meta.json" held as a plain document, so that keys the record does not
    // know are written back as they were read. Throws json::EncodeError like encodeMeta.
    static std::string encodeMetaDocument(const json::Json& document);
};

}  // namespace mirvo
