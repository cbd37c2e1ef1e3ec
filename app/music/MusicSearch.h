#pragma once
// Creative-Commons music from the Openverse audio search: a search for tracks cleared for
// commercial use, and the download of one track into a cache folder, once. Both answer
// asynchronously through a callback on the calling thread's event loop; GUI thread only. Nothing
// the service sends is trusted: a track's id only names a file after it passed a strict pattern,
// and a download is kept only when it came over HTTPS and decodes as sound.
#include <QString>
#include <QUrl>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

class QObject;

namespace mirvo::app {

// One search result, as the service describes it.
struct OnlineTrack {
    QString id;
    std::optional<QString> title;
    std::optional<QString> creator;
    std::optional<std::int64_t> duration;  // milliseconds
    QString url;                           // the audio file, for preview and download
    QString license;                       // the service's code: "by-sa", "cc0"
    std::optional<QString> licenseVersion;
    std::optional<QString> foreignLandingUrl;  // the work's page at its source

    // "CC BY-SA 4.0"; "CC CC0" without a version.
    QString licenseText() const;
    // The credit that must accompany the track, three lines at most, without a final line break:
    // the quoted title, " by " and the creator, " — " and the licence; "Source: " and the page;
    // "Found via Openverse (<web domain>)".
    QString credit() const;

    bool operator==(const OnlineTrack&) const = default;
};

// Reads the service's answer: an object whose "results" array holds the tracks. A missing
// required key or a value of the wrong type fails the whole answer. Throws std::runtime_error.
std::vector<OnlineTrack> decodeSearchResponse(std::string_view body);

class MusicSearch {
  public:
    static constexpr int kPageSize = 8;
    static constexpr int kTimeoutMs = 60'000;  // without a byte moving, a transfer gives up
    static constexpr std::int64_t kMaxDownloadBytes = 100LL * 1024 * 1024;
    // A page of results is some tens of kilobytes of JSON; a longer answer fails the search.
    static constexpr std::int64_t kMaxSearchBytes = 4LL * 1024 * 1024;
    // What a download holds in memory on its way to the disk.
    static constexpr std::int64_t kDownloadBuffer = 1024 * 1024;
    static constexpr int kDownloadFailed = 50;  // the error code of every refused download

    struct Options {
        QUrl endpoint = defaultEndpoint();
        std::filesystem::path cacheFolder = defaultCacheFolder();
        QString webHost = defaultWebHost();  // named in the User-Agent; empty: none
        // Plain HTTP to 127.0.0.1, for tests serving the loopback; otherwise HTTPS only.
        bool allowLoopbackHttp = false;
        std::int64_t maxDownloadBytes = kMaxDownloadBytes;
        int timeoutMs = kTimeoutMs;  // of silence, for every transfer
    };

    // The build's search endpoint, web domain and product web host (CMake cache variables).
    static QUrl defaultEndpoint();
    static QString webDomain();
    static QString defaultWebHost();
    // GenericCacheLocation/Mirvo/OnlineMusic.
    static std::filesystem::path defaultCacheFolder();
    // "Mirvo (<web host>)", or "Mirvo" without a host.
    static QString userAgent(const QString& webHost);

    // An error is a std::exception_ptr: the transport's std::runtime_error, the answer's decoding
    // error, mirvo::Error 50 "download failed" for a refused download, or a file-system error.
    using SearchDone = std::function<void(std::vector<OnlineTrack>, std::exception_ptr)>;
    using DownloadDone = std::function<void(std::filesystem::path, std::exception_ptr)>;

    MusicSearch();  // the build's service and the user's cache folder
    explicit MusicSearch(Options options);
    // Drops the transfers in flight without answering them; their scratch files go.
    virtual ~MusicSearch();
    MusicSearch(const MusicSearch&) = delete;
    MusicSearch& operator=(const MusicSearch&) = delete;

    // Both virtual so that the callers' tests can answer without a network. The transfers run on
    // Qt Network, in the network module (NetworkModule.h), loaded at the first search or
    // download; a module that cannot be loaded fails them.
    // Asks for a page of music for `query` as the user typed it; the tracks come in the service's
    // order. The HTTP status is not examined: the body decides.
    virtual void search(const QString& query, SearchDone done);
    // Answers the local file of `track`, "<id>.mp3" in the cache folder: at once when a sound
    // file is there already, else fetched over HTTPS, checked and moved into place.
    virtual void download(const OnlineTrack& track, DownloadDone done);

    // The request search() sends.
    QUrl searchUrl(const QString& query) const;

  protected:
    const Options& options() const { return m_options; }
    // HTTPS, or plain HTTP to 127.0.0.1 where the options allow it.
    bool allowed(const QUrl& url) const;
    // Runs `answer` through the event loop, as a network answer comes, and never after this
    // object is gone.
    void answerLater(std::function<void()> answer);

  private:
    // The search that does the transfers: null, with `failure` set, when the module is missing.
    MusicSearch* network(std::exception_ptr& failure);

    Options m_options;
    std::unique_ptr<QObject> m_answers;  // the context of answerLater
    std::unique_ptr<MusicSearch> m_network;
};

}  // namespace mirvo::app
