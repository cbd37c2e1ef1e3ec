#include "SessionBundle.h"

#include "FileIO.h"
#include "Jsonl.h"
#include "PathSafety.h"

namespace mirvo {

std::string SessionBundle::encodeMeta(const SessionMeta& meta) {
    return encodeMetaDocument(json::Json(meta));
}

std::string SessionBundle::encodeMetaDocument(const json::Json& document) {
    return json::dump(document, {json::Layout::Pretty, /*escapeSlashes=*/true});
}

SessionBundle SessionBundle::load(const std::filesystem::path& folder) {
    SessionBundle bundle{folder, {}, {}};
    bundle.meta = json::decode<SessionMeta>(readFile(bundle.metaURL()));
    bundle.events = JSONL::decode<InputEvent>(readFile(bundle.eventsURL()));
    return bundle;
}

std::filesystem::path SessionBundle::resolveSideFile(const std::filesystem::path& folder,
                                                     const std::string& file) {
    const std::filesystem::path given(file);
    std::error_code ignored;
    if (std::filesystem::is_regular_file(given, ignored) && liesInside(given, folder)) return given;
    const std::filesystem::path inBundle = folder / given.filename();
    // A bundle may come from anyone: a symlink in it must not lead to the user's own files.
    if (std::filesystem::exists(std::filesystem::symlink_status(inBundle, ignored)) &&
        !liesInside(inBundle, folder))
        throw std::filesystem::filesystem_error("side file leads outside the bundle", inBundle,
                                                std::make_error_code(std::errc::permission_denied));
    return inBundle;
}

void SessionBundle::writeMetadata() const {
    std::filesystem::create_directories(url);
    const std::string metaBytes = encodeMeta(meta);
    const std::string eventBytes = JSONL::encode(events);
    // The library lists a bundle by its "meta.json", so that file comes last: a crash in between
    // leaves a bundle that is either complete or not listed.
    replaceFile(eventsURL(), eventBytes);
    replaceFile(metaURL(), metaBytes);
}

}  // namespace mirvo
