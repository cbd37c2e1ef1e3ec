#pragma once
// Takes that a crash or a power loss cut off: capture had made "screen.mov" (fragmented, so all
// but the last second survives) and journalled "events.jsonl", but never got to write "meta.json",
// so the library would not list them. Recovery writes that meta from what the files bear out.
//
// Never for a folder a running take still writes: the model calls it once at start-up, before
// its first scan, and for a take whose stop failed once it has stopped. Reads and writes
// synchronously on the caller's thread and throws nothing; it never deletes or moves anything of
// the user's.
#include <filesystem>
#include <vector>

namespace mirvo::app::TakeRecovery {

// Completes one cut-off take: "meta.json" from the master's pixel size and the time its last
// picture stops showing, each side file's offset from "tracks.json" (0 when it does not say),
// "events.jsonl" rewritten in time order without a last line cut short and without the events after
// that time (their pictures are lost), both through atomic writes. False, and the folder untouched,
// when it is not a cut-off take (it has a "meta.json", or no "screen.mov" or "events.jsonl"), when
// the master holds no picture that decodes or the journal does not decode, or when the files cannot
// be written.
bool recover(const std::filesystem::path& bundle);

// Whether a take's folder holds anything recorded, which must not be lost: a picture in its master
// or camera movie, a line in its journal, a sample in an audio track, or anything this cannot
// tell about (a file it cannot read, one it does not know). False when the folder is gone.
bool holdsAnythingRecorded(const std::filesystem::path& bundle);

// Runs recover on every entry of `sessionsFolder` whose extension is exactly "mirvo"; the bundles
// it completed, in listing order. Empty when the folder cannot be listed.
std::vector<std::filesystem::path> recoverCutOffTakes(const std::filesystem::path& sessionsFolder);

}  // namespace mirvo::app::TakeRecovery
