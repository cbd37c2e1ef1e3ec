#pragma once
// What the build says about itself: its version, build number and the product's web host, set
// when it is configured (CMake's project version and the cache variables MIRVO_BUILD_NUMBER,
// MIRVO_WEB_HOST and MIRVO_MAKER_PAGE). Tests make their own values.
#include <QString>

namespace mirvo::app {

struct BuildInfo {
    QString shortVersion;  // "1.4.2"; empty when the build has none
    QString buildNumber;   // empty when the build has none
    // The host that serves the version file over HTTPS and the only host whose download
    // addresses are offered; empty in a build that names none, which then never checks.
    QString webHost;
    QString makerPage;  // the address of the maker's page; empty: none

    // This build's values.
    static BuildInfo current();

    // The version as the user reads it: the short version ("dev" when there is none), a space
    // and the build number in parentheses ("0" when there is none): "1.4.2 (57)".
    QString versionText() const;
    // The version an offered one is compared with: "0" when the build has none, so that any
    // published version is newer.
    QString comparedVersion() const;
    // The product's home page on the web host; empty when there is no host.
    QString homePage() const;
    // The help page on the web host ("/support"); empty when there is no host.
    QString supportPage() const;

    bool operator==(const BuildInfo&) const = default;
};

}  // namespace mirvo::app
