#include "MusicSearch.h"

#include <QObject>
#include <QStandardPaths>
#include <QTimer>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <utility>

#include "app/model/system/BuildInfo.h"
#include "app/model/system/NetworkModule.h"

#ifndef MIRVO_OPENVERSE_ENDPOINT
#define MIRVO_OPENVERSE_ENDPOINT "https://api.openverse.org/v1/audio/"
#endif
#ifndef MIRVO_OPENVERSE_DOMAIN
#define MIRVO_OPENVERSE_DOMAIN "openverse.org"
#endif

namespace mirvo::app {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

[[noreturn]] void undecodable(const std::string& why) {
    throw std::runtime_error("decode the search answer: " + why);
}

const json* member(const json& object, const char* key) {
    const auto it = object.find(key);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

std::optional<QString> optionalString(const json& object, const char* key) {
    const json* value = member(object, key);
    if (!value) return std::nullopt;
    if (!value->is_string()) undecodable(std::string("\"") + key + "\" is not a string");
    return QString::fromStdString(value->get<std::string>());
}

QString requiredString(const json& object, const char* key) {
    std::optional<QString> value = optionalString(object, key);
    if (!value) undecodable(std::string("\"") + key + "\" is missing");
    return *std::move(value);
}

std::optional<std::int64_t> optionalInteger(const json& object, const char* key) {
    const json* value = member(object, key);
    if (!value) return std::nullopt;
    if (value->is_number_unsigned() &&
        value->get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<std::int64_t>::max()))
        return static_cast<std::int64_t>(value->get<std::uint64_t>());
    if (value->is_number_integer() && !value->is_number_unsigned())
        return value->get<std::int64_t>();
    undecodable(std::string("\"") + key + "\" is not an integer");
}

OnlineTrack decodeTrack(const json& item) {
    if (!item.is_object()) undecodable("a result is not an object");
    OnlineTrack track;
    track.id = requiredString(item, "id");
    track.title = optionalString(item, "title");
    track.creator = optionalString(item, "creator");
    track.duration = optionalInteger(item, "duration");
    track.url = requiredString(item, "url");
    track.license = requiredString(item, "license");
    track.licenseVersion = optionalString(item, "license_version");
    track.foreignLandingUrl = optionalString(item, "foreign_landing_url");
    return track;
}

}  // namespace

QString OnlineTrack::licenseText() const {
    QString text = QStringLiteral("CC ") + license.toUpper();
    if (licenseVersion) text += QLatin1Char(' ') + *licenseVersion;
    return text;
}

QString OnlineTrack::credit() const {
    QString text = QLatin1Char('"') + title.value_or(QStringLiteral("Untitled")) + QLatin1Char('"');
    if (creator) text += QStringLiteral(" by ") + *creator;
    text += QStringLiteral(" — ") + licenseText();
    if (foreignLandingUrl) text += QStringLiteral("\nSource: ") + *foreignLandingUrl;
    text += QStringLiteral("\nFound via Openverse (") + MusicSearch::webDomain() + QLatin1Char(')');
    return text;
}

std::vector<OnlineTrack> decodeSearchResponse(std::string_view body) {
    json answer;
    try {
        answer = json::parse(body);
    } catch (const json::exception& e) {
        undecodable(e.what());
    }
    if (!answer.is_object()) undecodable("the answer is not an object");
    const auto results = answer.find("results");
    if (results == answer.end() || !results->is_array()) undecodable("\"results\" is missing");
    std::vector<OnlineTrack> tracks;
    tracks.reserve(results->size());
    for (const json& item : *results) tracks.push_back(decodeTrack(item));
    return tracks;
}

QUrl MusicSearch::defaultEndpoint() {
    return QUrl(QStringLiteral(MIRVO_OPENVERSE_ENDPOINT));
}

QString MusicSearch::webDomain() {
    return QStringLiteral(MIRVO_OPENVERSE_DOMAIN);
}

QString MusicSearch::defaultWebHost() {
    return BuildInfo::current().webHost;
}

fs::path MusicSearch::defaultCacheFolder() {
    return fs::path(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
                        .toStdString()) /
           "Mirvo" / "OnlineMusic";
}

QString MusicSearch::userAgent(const QString& webHost) {
    return webHost.isEmpty() ? QStringLiteral("Mirvo")
                             : QStringLiteral("Mirvo (") + webHost + QLatin1Char(')');
}

MusicSearch::MusicSearch() : MusicSearch(Options{}) {}

MusicSearch::MusicSearch(Options options)
    : m_options(std::move(options)), m_answers(std::make_unique<QObject>()) {}

MusicSearch::~MusicSearch() = default;

QUrl MusicSearch::searchUrl(const QString& query) const {
    // Built by hand: a query builder leaves "+" as it is, and the service reads it as a space.
    QUrl url = m_options.endpoint;
    url.setQuery(QStringLiteral("q=") + QString::fromLatin1(QUrl::toPercentEncoding(query)) +
                     QStringLiteral("&category=music&license_type=commercial&page_size=") +
                     QString::number(kPageSize),
                 QUrl::StrictMode);
    return url;
}

bool MusicSearch::allowed(const QUrl& url) const {
    if (!url.isValid() || url.host().isEmpty()) return false;
    if (url.scheme() == QLatin1String("https")) return true;
    return m_options.allowLoopbackHttp && url.scheme() == QLatin1String("http") &&
           url.host() == QLatin1String("127.0.0.1");
}

void MusicSearch::answerLater(std::function<void()> answer) {
    QTimer::singleShot(0, m_answers.get(), std::move(answer));
}

MusicSearch* MusicSearch::network(std::exception_ptr& failure) {
    if (!m_network) {
        try {
            m_network = makeNetworkMusicSearch(m_options);
        } catch (...) {
            failure = std::current_exception();
            return nullptr;
        }
    }
    return m_network.get();
}

void MusicSearch::search(const QString& query, SearchDone done) {
    std::exception_ptr failure;
    if (MusicSearch* search = network(failure)) return search->search(query, std::move(done));
    answerLater([done = std::move(done), failure] { done({}, failure); });
}

void MusicSearch::download(const OnlineTrack& track, DownloadDone done) {
    std::exception_ptr failure;
    if (MusicSearch* search = network(failure)) return search->download(track, std::move(done));
    answerLater([done = std::move(done), failure] { done({}, failure); });
}

}  // namespace mirvo::app
