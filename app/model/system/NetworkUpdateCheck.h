#pragma once
// The update check's outside world for real: the version file fetched with Qt Network from the
// build's web host, the download opened in the browser. A build without a web host fails every
// fetch at once, without touching the network. GUI thread only.
#include <QObject>
#include <QUrl>
#include <map>
#include <memory>

#include "app/model/AppServices.h"
#include "app/model/system/Clock.h"

class QNetworkAccessManager;
class QNetworkReply;

namespace mirvo::app {

class NetworkUpdateCheck : public UpdateCheck {
  public:
    static constexpr double kTimeout = 60;  // seconds for the whole transfer
    // Once the answer has begun, seconds without a byte of it that end the fetch.
    static constexpr double kSilence = 15;
    // The version file is a few lines of JSON; a longer answer is no version file.
    static constexpr qint64 kMaxBytes = 64 * 1024;

    // Fetches "https://<web host>/version.json", or `versionFile` when given (tests serve one
    // over plain HTTP on the loopback); the time-outs run on `clock`, which must outlive this.
    explicit NetworkUpdateCheck(Clock& clock, BuildInfo build = BuildInfo::current(),
                                QUrl versionFile = {});
    // Drops the fetches in flight without answering them.
    ~NetworkUpdateCheck() override;
    NetworkUpdateCheck(const NetworkUpdateCheck&) = delete;
    NetworkUpdateCheck& operator=(const NetworkUpdateCheck&) = delete;

    BuildInfo build() const override { return m_build; }
    void fetchVersionFile(std::function<void(std::optional<QByteArray>)> done) override;
    void openUrl(const QUrl& url) override;

  private:
    void finish(QNetworkReply* reply);
    // Starts the silence anew: a byte has just come.
    void heard(QNetworkReply* reply);

    struct Fetch {
        std::function<void(std::optional<QByteArray>)> done;
        Clock::TimerId timeout = 0;
        Clock::TimerId silence = 0;
    };
    Clock& m_clock;
    BuildInfo m_build;
    QUrl m_versionFile;
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::map<QNetworkReply*, Fetch> m_fetches;
};

}  // namespace mirvo::app
