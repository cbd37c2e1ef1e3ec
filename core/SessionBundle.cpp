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

json::Json SessionBundle::parseMetaDocument(std::string_view bytes) {
    try {
        return json::parse(bytes);
    } catch (const json::DecodeError&) {
        const std::string repaired = json::validUtf8(bytes);
        if (repaired == bytes) throw;
        return json::parse(repaired);
    }
}

SessionMeta SessionBundle::decodeMeta(std::string_view bytes) {
    const json::Json document = parseMetaDocument(bytes);
    return json::Node(document).as<SessionMeta>();
}

SessionMeta SessionBundle::readMeta(const std::filesystem::path& folder) {
    return decodeMeta(readBundleFile(folder / "meta.json", kMetaLimit));
}

SessionBundle SessionBundle::load(const std::filesystem::path& folder) {
    SessionBundle bundle{folder, readMeta(folder), {}};
    bundle.events = JSONL::decode<InputEvent>(readBundleFile(bundle.eventsURL(), kEventsLimit));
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
    replaceBundleFile(eventsURL(), eventBytes);
    replaceBundleFile(metaURL(), metaBytes);
}

}  // namespace mirvo
