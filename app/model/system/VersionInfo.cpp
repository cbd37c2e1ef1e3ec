#include "VersionInfo.h"

#include <QRegularExpression>
#include <cstring>
#include <string_view>

namespace mirvo::app {

void from_json(const json::Node& node, VersionInfo& info) {
    node.requireObject();
    info.version = node.get<std::string>("version");
    info.url = node.get<std::string>("url");
}

std::optional<VersionInfo> decodeVersionInfo(const QByteArray& body) {
    try {
        return json::decode<VersionInfo>(std::string_view(body.constData(), body.size()));
    } catch (const json::DecodeError&) {
        return std::nullopt;
    }
}

namespace {

// strverscmp reads a run of digits with leading zeros as a fraction (1.010 < 1.10); a version
// compares by the run's number, so those zeros go first.
QByteArray withoutLeadingZeros(const QString& version) {
    static const QRegularExpression zeros(QStringLiteral("(?<![0-9])0+(?=[0-9])"));
    return QString(version).remove(zeros).toUtf8();
}

// What a server sends is shown in an alert: control characters (line breaks among them) become
// spaces, and a long text is cut with an ellipsis.
QString shownVersion(const QString& version) {
    QString shown = version;
    for (QChar& c : shown)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            c = QLatin1Char(' ');
    if (shown.size() > kShownVersionLength) {
        shown.truncate(kShownVersionLength - 1);
        // Cutting between the halves of a surrogate pair would leave half a character.
        if (shown.back().isHighSurrogate()) shown.chop(1);
        shown += QChar(0x2026);
    }
    return shown;
}

}  // namespace

int compareVersions(const QString& a, const QString& b) {
    const int order =
        ::strverscmp(withoutLeadingZeros(a).constData(), withoutLeadingZeros(b).constData());
    return (order > 0) - (order < 0);
}

std::optional<UpdateOffer> updateOffer(const VersionInfo& info, const QString& runningVersion,
                                       const QString& webHost) {
    const QString version = QString::fromStdString(info.version);
    if (webHost.isEmpty() || compareVersions(version, runningVersion) <= 0) return std::nullopt;
    const QUrl download(QString::fromStdString(info.url), QUrl::StrictMode);
    // An address on the right host but another scheme (http, a file, a custom handler) would
    // hand the download to something other than a browser over a secure connection.
    if (!download.isValid() || download.scheme() != QLatin1String("https") ||
        download.host() != webHost)
        return std::nullopt;
    return UpdateOffer{shownVersion(version), download};
}

}  // namespace mirvo::app
