#include "NetworkUpdateCheck.h"

#include <QDesktopServices>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <utility>

#include "ReplyBody.h"

namespace mirvo::app {

NetworkUpdateCheck::NetworkUpdateCheck(Clock& clock, BuildInfo build, QUrl versionFile)
    : m_clock(clock),
      m_build(std::move(build)),
      m_versionFile(versionFile.isEmpty() ? QUrl(QStringLiteral("https://") + m_build.webHost +
                                                 QStringLiteral("/version.json"))
                                          : std::move(versionFile)),
      m_network(std::make_unique<QNetworkAccessManager>()) {}

NetworkUpdateCheck::~NetworkUpdateCheck() {
    for (auto& [reply, fetch] : m_fetches) {
        m_clock.cancel(fetch.timeout);
        m_clock.cancel(fetch.silence);
        QObject::disconnect(reply, nullptr, nullptr, nullptr);
        reply->abort();
        delete reply;
    }
}

void NetworkUpdateCheck::fetchVersionFile(std::function<void(std::optional<QByteArray>)> done) {
    if (m_build.webHost.isEmpty()) {
        // Answered from the event loop like a fetch that failed on the network.
        m_clock.schedule(0, [done = std::move(done)] { done(std::nullopt); });
        return;
    }
    QNetworkRequest request(m_versionFile);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    QNetworkReply* reply = m_network->get(request);
    // The clock's time-out rather than the request's own, so that tests need not wait a minute.
    const Clock::TimerId timeout = m_clock.schedule(kTimeout, [reply] { reply->abort(); });
    m_fetches.emplace(reply, Fetch{std::move(done), timeout});
    boundBody(*reply, kMaxBytes);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, m_network.get(),
                     [this, reply] { heard(reply); });
    QObject::connect(reply, &QNetworkReply::readyRead, m_network.get(),
                     [this, reply] { heard(reply); });
    QObject::connect(reply, &QNetworkReply::finished, m_network.get(),
                     [this, reply] { finish(reply); });
}

void NetworkUpdateCheck::heard(QNetworkReply* reply) {
    auto it = m_fetches.find(reply);
    if (it == m_fetches.end()) return;
    m_clock.cancel(it->second.silence);
    it->second.silence = m_clock.schedule(kSilence, [reply] { reply->abort(); });
}

void NetworkUpdateCheck::finish(QNetworkReply* reply) {
    auto it = m_fetches.find(reply);
    if (it == m_fetches.end()) return;
    Fetch fetch = std::move(it->second);
    m_fetches.erase(it);
    m_clock.cancel(fetch.timeout);
    m_clock.cancel(fetch.silence);
    reply->deleteLater();
    // An HTTP error status is no transfer failure: its page is judged like any other body.
    fetch.done(bodyArrived(*reply) ? std::optional(reply->readAll()) : std::nullopt);
}

void NetworkUpdateCheck::openUrl(const QUrl& url) {
    QDesktopServices::openUrl(url);
}

}  // namespace mirvo::app
