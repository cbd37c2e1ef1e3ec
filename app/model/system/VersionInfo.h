#pragma once
// The version file the update check fetches ("/version.json" on the product's web host) and how
// its answer is judged. Pure functions; any thread.
#include <QByteArray>
#include <QString>
#include <QUrl>
#include <optional>
#include <string>

#include "core/Json.h"

namespace mirvo::app {

// The newest published version and the address of its download. Both keys are required strings;
// other keys are ignored.
struct VersionInfo {
    std::string version;
    std::string url;
    bool operator==(const VersionInfo&) const = default;
};
void from_json(const json::Node& node, VersionInfo& info);

// The record in `body`; none when it is not JSON or lacks either key, as an error page does.
std::optional<VersionInfo> decodeVersionInfo(const QByteArray& body);

// Orders two version strings character by character, case-sensitive and without a locale, except
// that runs of digits compare by their numbers: 1.9 < 1.10, 1.010 == 1.10. Negative, zero or
// positive as `a` orders before, with or after `b`.
int compareVersions(const QString& a, const QString& b);

// A newer version worth offering.
struct UpdateOffer {
    QString version;  // as shown: plain text, at most kShownVersionLength characters
    QUrl download;
    bool operator==(const UpdateOffer&) const = default;
};
inline constexpr qsizetype kShownVersionLength = 64;

// The offer `info` makes to a build running `runningVersion`: only a greater version whose
// download address parses, is https and lies on `webHost` exactly (no other host, no subdomain).
// None otherwise, and always when `webHost` is empty.
std::optional<UpdateOffer> updateOffer(const VersionInfo& info, const QString& runningVersion,
                                       const QString& webHost);

}  // namespace mirvo::app
