#pragma once
// The online music search's transfers, on Qt Network: part of the network module
// (NetworkModule.h), which MusicSearch loads at its first search or download. GUI thread only.
#include <map>
#include <memory>

#include "app/music/MusicSearch.h"

class QNetworkAccessManager;
class QNetworkReply;

namespace mirvo::app {

class NetworkMusicSearch final : public MusicSearch {
  public:
    explicit NetworkMusicSearch(Options options);
    // Drops the transfers in flight without answering them; their scratch files go.
    ~NetworkMusicSearch() override;

    void search(const QString& query, SearchDone done) override;
    void download(const OnlineTrack& track, DownloadDone done) override;

  private:
    struct Transfer;
    QNetworkReply* get(const QUrl& url);
    void finishSearch(QNetworkReply* reply);
    void finishDownload(QNetworkReply* reply);
    void receive(QNetworkReply* reply);

    std::unique_ptr<QNetworkAccessManager> m_network;
    std::map<QNetworkReply*, std::unique_ptr<Transfer>> m_transfers;
};

}  // namespace mirvo::app
