#include "VersionInfo.h"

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

bool isDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The run of digits starting at `i`, without its leading zeros; `i` moves past the run.
QStringView digitRun(const QString& text, qsizetype& i) {
    while (i < text.size() && text[i] == QLatin1Char('0')) ++i;
    const qsizetype start = i;
    while (i < text.size() && isDigit(text[i])) ++i;
    return QStringView(text).mid(start, i - start);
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
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            // Without leading zeros the longer run is the greater number; runs of one length
            // order as their digits do, so numbers of any size compare without overflow.
            const QStringView x = digitRun(a, i);
            const QStringView y = digitRun(b, j);
            if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
            if (const int order = x.compare(y); order != 0) return order < 0 ? -1 : 1;
            continue;
        }
        if (a[i] != b[j]) return a[i] < b[j] ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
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
