#include "MusicSearch.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

#include "app/model/system/BuildInfo.h"
#include "app/model/system/ReplyBody.h"
#include "core/Error.h"
#include "core/FileIO.h"
#include "platform/media/DecodedAudio.h"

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

// The id names a file in the cache: one plain name, never a path or a hidden file.
bool isSafeId(const QString& id) {
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._-]{0,127}$"));
    return id != QLatin1String(".") && id != QLatin1String("..") && pattern.match(id).hasMatch();
}

std::exception_ptr refused() {
    return std::make_exception_ptr(Error(MusicSearch::kDownloadFailed, "download failed"));
}

std::exception_ptr transportError(const QNetworkReply& reply) {
    return std::make_exception_ptr(std::runtime_error(reply.errorString().toStdString()));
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

// A running request: a search, or a download streaming into its scratch file.
struct MusicSearch::Transfer {
    SearchDone searchDone;
    DownloadDone downloadDone;
    fs::path destination;
    std::optional<ScratchFile> scratch;
    QFile file;
    std::int64_t received = 0;
    bool refused = false;  // a redirect or a size the rules do not allow
};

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
    : m_options(std::move(options)), m_network(std::make_unique<QNetworkAccessManager>()) {}

MusicSearch::~MusicSearch() {
    for (auto& [reply, transfer] : m_transfers) {
        QObject::disconnect(reply, nullptr, nullptr, nullptr);
        reply->abort();
        delete reply;
    }
}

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
    // Through the event loop, as a network answer comes, and never after this object is gone.
    QTimer::singleShot(0, m_network.get(), std::move(answer));
}

QNetworkReply* MusicSearch::get(const QUrl& url) {
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, userAgent(m_options.webHost));
    request.setTransferTimeout(m_options.timeoutMs);
    // Every hop is judged by the same rules as the first address.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    QNetworkReply* reply = m_network->get(request);
    QObject::connect(reply, &QNetworkReply::redirected, m_network.get(),
                     [this, reply](const QUrl& to) {
                         auto it = m_transfers.find(reply);
                         if (it == m_transfers.end()) return;
                         Transfer& transfer = *it->second;
                         if (!allowed(reply->url().resolved(to))) {
                             transfer.refused = true;
                             reply->abort();
                             return;
                         }
                         // Only the last hop's body is the file.
                         if (transfer.file.isOpen()) {
                             transfer.file.resize(0);
                             transfer.file.seek(0);
                         }
                         transfer.received = 0;
                         emit reply->redirectAllowed();
                     });
    return reply;
}

void MusicSearch::search(const QString& query, SearchDone done) {
    const QUrl url = searchUrl(query);
    if (!allowed(url)) {
        answerLater([done = std::move(done)] {
            done({},
                 std::make_exception_ptr(std::runtime_error("the search address is not HTTPS")));
        });
        return;
    }
    QNetworkReply* reply = get(url);
    boundBody(*reply, kMaxSearchBytes);
    auto transfer = std::make_unique<Transfer>();
    transfer->searchDone = std::move(done);
    m_transfers.emplace(reply, std::move(transfer));
    QObject::connect(reply, &QNetworkReply::finished, m_network.get(),
                     [this, reply] { finishSearch(reply); });
}

void MusicSearch::finishSearch(QNetworkReply* reply) {
    auto it = m_transfers.find(reply);
    if (it == m_transfers.end()) return;
    const std::unique_ptr<Transfer> transfer = std::move(it->second);
    m_transfers.erase(it);
    reply->deleteLater();
    std::vector<OnlineTrack> tracks;
    std::exception_ptr failure;
    if (transfer->refused)
        failure =
            std::make_exception_ptr(std::runtime_error("the search was redirected off HTTPS"));
    else if (bodyTooLarge(*reply))
        failure = std::make_exception_ptr(std::runtime_error(
            "the search answer is longer than " + std::to_string(kMaxSearchBytes) + " bytes"));
    else if (!bodyArrived(*reply))  // an HTTP error page is decoded like any other answer
        failure = transportError(*reply);
    else {
        try {
            const QByteArray body = reply->readAll();
            tracks = decodeSearchResponse(std::string_view(body.constData(), body.size()));
        } catch (...) {
            failure = std::current_exception();
        }
    }
    transfer->searchDone(std::move(tracks), failure);
}

void MusicSearch::download(const OnlineTrack& track, DownloadDone done) {
    auto answer = [this, &done](fs::path file, std::exception_ptr failure) {
        answerLater(
            [done = std::move(done), file = std::move(file), failure] { done(file, failure); });
    };
    try {
        const fs::path& folder = m_options.cacheFolder;
        fs::create_directories(folder);
        if (!isSafeId(track.id)) return answer({}, refused());
        const std::string id = track.id.toStdString();
        fs::path destination = folder / (id + ".mp3");
        std::error_code ec;
        if (fs::exists(destination, ec)) {
            if (platform::isPlayableAudioFile(destination)) return answer(destination, nullptr);
            // Damaged or never sound: fetched again.
            fs::remove(destination, ec);
        }
        const QUrl url(track.url, QUrl::StrictMode);
        if (!allowed(url)) return answer({}, refused());

        auto transfer = std::make_unique<Transfer>();
        transfer->destination = std::move(destination);
        // Hidden, so that no id (which starts with a letter or digit) can name it.
        transfer->scratch.emplace(ScratchFile::createFresh(folder / ("." + id + ".download")));
        transfer->file.setFileName(QString::fromStdString(transfer->scratch->path().string()));
        if (!transfer->file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw fs::filesystem_error("open the download", transfer->scratch->path(),
                                       std::make_error_code(std::errc::io_error));
        transfer->downloadDone = std::move(done);
        QNetworkReply* reply = get(url);
        // The file goes to the disk as it comes; without a bound of its own the reply would read
        // on into memory however far the disk falls behind.
        reply->setReadBufferSize(kDownloadBuffer);
        m_transfers.emplace(reply, std::move(transfer));
        QObject::connect(reply, &QNetworkReply::metaDataChanged, m_network.get(), [this, reply] {
            // A size announced past the limit is refused before any byte is stored.
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            auto it = m_transfers.find(reply);
            if (it != m_transfers.end() && length.isValid() &&
                length.toLongLong() > m_options.maxDownloadBytes) {
                it->second->refused = true;
                reply->abort();
            }
        });
        QObject::connect(reply, &QNetworkReply::readyRead, m_network.get(),
                         [this, reply] { receive(reply); });
        QObject::connect(reply, &QNetworkReply::finished, m_network.get(),
                         [this, reply] { finishDownload(reply); });
    } catch (...) {
        answer({}, std::current_exception());
    }
}

void MusicSearch::receive(QNetworkReply* reply) {
    auto it = m_transfers.find(reply);
    if (it == m_transfers.end()) return;
    Transfer& transfer = *it->second;
    if (transfer.refused) return;
    const QByteArray bytes = reply->readAll();
    transfer.received += bytes.size();
    if (transfer.received > m_options.maxDownloadBytes) {
        transfer.refused = true;
        reply->abort();
        return;
    }
    if (transfer.file.write(bytes) != bytes.size()) reply->abort();
}

void MusicSearch::finishDownload(QNetworkReply* reply) {
    receive(reply);
    auto it = m_transfers.find(reply);
    if (it == m_transfers.end()) return;
    const std::unique_ptr<Transfer> transfer = std::move(it->second);
    m_transfers.erase(it);
    reply->deleteLater();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const bool wrote = transfer->file.error() == QFileDevice::NoError && transfer->file.flush();
    transfer->file.close();
    fs::path file;
    std::exception_ptr failure;
    if (transfer->refused)
        failure = refused();
    else if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299))
        failure = refused();
    else if (!wrote)
        failure = std::make_exception_ptr(
            fs::filesystem_error("write the download", transfer->scratch->path(),
                                 std::make_error_code(std::errc::io_error)));
    else if (reply->error() != QNetworkReply::NoError)
        failure = transportError(*reply);
    else if (!status.isValid())
        failure = refused();  // not an HTTP answer
    else if (!platform::isPlayableAudioFile(transfer->scratch->path()))
        failure = refused();
    else {
        try {
            std::error_code ignored;
            fs::remove(transfer->destination, ignored);
            transfer->scratch->moveTo(transfer->destination);
            file = transfer->destination;
        } catch (...) {
            failure = std::current_exception();
        }
    }
    const DownloadDone done = std::move(transfer->downloadDone);
    done(std::move(file), failure);
}

}  // namespace mirvo::app
