#include "app/music/NetworkMusicSearch.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

#include "app/model/system/ReplyBody.h"
#include "core/Error.h"
#include "core/FileIO.h"
#include "platform/media/DecodedAudio.h"

namespace mirvo::app {

namespace fs = std::filesystem;

namespace {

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

// A running request: a search, or a download streaming into its scratch file.
struct NetworkMusicSearch::Transfer {
    SearchDone searchDone;
    DownloadDone downloadDone;
    fs::path destination;
    std::optional<ScratchFile> scratch;
    QFile file;
    std::int64_t received = 0;
    bool refused = false;  // a redirect or a size the rules do not allow
};

NetworkMusicSearch::NetworkMusicSearch(Options options)
    : MusicSearch(std::move(options)), m_network(std::make_unique<QNetworkAccessManager>()) {}

NetworkMusicSearch::~NetworkMusicSearch() {
    for (auto& [reply, transfer] : m_transfers) {
        QObject::disconnect(reply, nullptr, nullptr, nullptr);
        reply->abort();
        delete reply;
    }
}

QNetworkReply* NetworkMusicSearch::get(const QUrl& url) {
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, userAgent(options().webHost));
    request.setTransferTimeout(options().timeoutMs);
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

void NetworkMusicSearch::search(const QString& query, SearchDone done) {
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

void NetworkMusicSearch::finishSearch(QNetworkReply* reply) {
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

void NetworkMusicSearch::download(const OnlineTrack& track, DownloadDone done) {
    auto answer = [this, &done](fs::path file, std::exception_ptr failure) {
        answerLater(
            [done = std::move(done), file = std::move(file), failure] { done(file, failure); });
    };
    try {
        const fs::path& folder = options().cacheFolder;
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
                length.toLongLong() > options().maxDownloadBytes) {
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

void NetworkMusicSearch::receive(QNetworkReply* reply) {
    auto it = m_transfers.find(reply);
    if (it == m_transfers.end()) return;
    Transfer& transfer = *it->second;
    if (transfer.refused) return;
    const QByteArray bytes = reply->readAll();
    transfer.received += bytes.size();
    if (transfer.received > options().maxDownloadBytes) {
        transfer.refused = true;
        reply->abort();
        return;
    }
    if (transfer.file.write(bytes) != bytes.size()) reply->abort();
}

void NetworkMusicSearch::finishDownload(QNetworkReply* reply) {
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
