#include "BuildInfo.h"

#ifndef MIRVO_SHORT_VERSION
#define MIRVO_SHORT_VERSION ""
#endif
#ifndef MIRVO_BUILD_NUMBER
#define MIRVO_BUILD_NUMBER ""
#endif
#ifndef MIRVO_WEB_HOST
#define MIRVO_WEB_HOST ""
#endif
#ifndef MIRVO_MAKER_PAGE
#define MIRVO_MAKER_PAGE ""
#endif

namespace mirvo::app {

BuildInfo BuildInfo::current() {
    return {QStringLiteral(MIRVO_SHORT_VERSION), QStringLiteral(MIRVO_BUILD_NUMBER),
            QStringLiteral(MIRVO_WEB_HOST), QStringLiteral(MIRVO_MAKER_PAGE)};
}

QString BuildInfo::versionText() const {
    const QString version = shortVersion.isEmpty() ? QStringLiteral("dev") : shortVersion;
    const QString build = buildNumber.isEmpty() ? QStringLiteral("0") : buildNumber;
    return version + QStringLiteral(" (") + build + QLatin1Char(')');
}

QString BuildInfo::comparedVersion() const {
    return shortVersion.isEmpty() ? QStringLiteral("0") : shortVersion;
}

QString BuildInfo::homePage() const {
    return webHost.isEmpty() ? QString() : QStringLiteral("https://") + webHost + QLatin1Char('/');
}

QString BuildInfo::supportPage() const {
    return webHost.isEmpty() ? QString()
                             : QStringLiteral("https://") + webHost + QStringLiteral("/support");
}

}  // namespace mirvo::app
