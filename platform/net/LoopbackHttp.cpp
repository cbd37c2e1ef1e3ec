#include "LoopbackHttp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>

#include <curl/curl.h>

#include "core/Cancelled.h"

namespace mirvo::LoopbackHttp {
namespace {

[[noreturn]] void refuse(std::string_view url, const char* why) {
    throw HttpError(HttpError::Kind::notLoopback,
                    "refused " + std::string(url) + ": " + why + " (only http to this computer)");
}

bool isLoopbackHost(std::string_view host) {
    std::string lower(host);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower == "localhost") return true;
    in_addr v4{};
    // inet_pton takes only the four dotted decimals, not the shortened or octal forms.
    return inet_pton(AF_INET, lower.c_str(), &v4) == 1 && (ntohl(v4.s_addr) >> 24) == 127;
}

bool isLoopbackAddress(const sockaddr* address) {
    if (address->sa_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
        return (ntohl(v4->sin_addr.s_addr) >> 24) == 127;
    }
    if (address->sa_family == AF_INET6) {
        const in6_addr& v6 = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
        if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
        return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
    }
    return false;
}

struct Transfer {
    std::string body;
    bool refusedAddress = false;
    std::stop_token stop;
    Bounds bounds;
    bool tooLarge = false;
    bool stalled = false;
    // When the last byte of the answer came; none before its first.
    std::optional<std::chrono::steady_clock::time_point> lastByte;
};

curl_socket_t openSocket(void* clientp, curlsocktype purpose, curl_sockaddr* address) {
    auto* transfer = static_cast<Transfer*>(clientp);
    if (purpose != CURLSOCKTYPE_IPCXN || !isLoopbackAddress(&address->addr)) {
        transfer->refusedAddress = true;
        return CURL_SOCKET_BAD;
    }
    return socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

// curl calls this often while data flows and about once a second while the server is silent, so a
// stop or a stall is seen within about a second.
int checkProgress(void* clientp, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* transfer = static_cast<Transfer*>(clientp);
    if (transfer->stop.stop_requested()) return 1;
    const std::chrono::milliseconds silence = transfer->bounds.silence;
    if (transfer->lastByte && silence.count() > 0 &&
        std::chrono::steady_clock::now() - *transfer->lastByte >= silence) {
        transfer->stalled = true;
        return 1;
    }
    return 0;
}

size_t noteHeader(char*, size_t size, size_t count, void* userdata) {
    static_cast<Transfer*>(userdata)->lastByte = std::chrono::steady_clock::now();
    return size * count;
}

size_t appendBody(char* data, size_t size, size_t count, void* userdata) {
    auto* transfer = static_cast<Transfer*>(userdata);
    transfer->lastByte = std::chrono::steady_clock::now();
    const size_t bytes = size * count;
    if (bytes > transfer->bounds.maxBody - transfer->body.size()) {
        // Anything but the count taken makes curl end the transfer.
        transfer->tooLarge = true;
        return 0;
    }
    transfer->body.append(data, bytes);
    return bytes;
}

void initialiseCurl() {
    static std::once_flag once;
    static CURLcode result = CURLE_OK;
    // curl_global_init is not thread-safe itself and must run once per process.
    std::call_once(once, [] { result = curl_global_init(CURL_GLOBAL_DEFAULT); });
    if (result != CURLE_OK)
        throw HttpError(HttpError::Kind::transfer,
                        std::string("initialise curl: ") + curl_easy_strerror(result));
}

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using ListOwner = std::unique_ptr<curl_slist, ListDeleter>;

void addHeader(ListOwner& list, const char* header) {
    curl_slist* grown = curl_slist_append(list.get(), header);
    if (!grown) throw std::bad_alloc();
    list.release();
    list.reset(grown);
}

Response perform(const char* method, const std::string& url, const std::string_view* body,
                 std::chrono::milliseconds timeout, std::stop_token stop, Bounds bounds) {
    checkUrl(url);
    throwIfStopped(stop);
    initialiseCurl();
    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    if (!easy)
        throw HttpError(HttpError::Kind::transfer,
                        std::string(method) + " " + url + ": no curl handle");
    CURL* h = easy.get();
    Transfer transfer;
    transfer.stop = std::move(stop);
    transfer.bounds = bounds;
    char message[CURL_ERROR_SIZE] = {};
    ListOwner headers;
    addHeader(headers, "Accept: application/json");
    if (body) {
        addHeader(headers, "Content-Type: application/json");
        // Without this, curl waits for a "100 Continue" before it sends a larger body.
        addHeader(headers, "Expect:");
    }
    const long ms = static_cast<long>(std::max<std::chrono::milliseconds::rep>(1, timeout.count()));
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);  // time-outs without SIGALRM, safe on any thread
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, ms);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, ms);
    curl_easy_setopt(h, CURLOPT_OPENSOCKETFUNCTION, openSocket);
    curl_easy_setopt(h, CURLOPT_OPENSOCKETDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, checkProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    // A length announced past the bound fails before the body is read.
    constexpr auto kLongest = static_cast<std::size_t>(std::numeric_limits<curl_off_t>::max());
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE,
                     static_cast<curl_off_t>(std::min(bounds.maxBody, kLongest)));
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, noteHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, message);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    if (body) {
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, body->data());
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
    }
    const CURLcode code = curl_easy_perform(h);
    if (code != CURLE_OK) {
        // Also a failure that raced the stop: the caller asked for no answer.
        throwIfStopped(transfer.stop);
        const std::string text = std::string(method) + " " + url + ": " +
                                 (message[0] ? message : curl_easy_strerror(code));
        if (transfer.refusedAddress)
            throw HttpError(HttpError::Kind::notLoopback, text + " (not a loopback address)");
        if (transfer.tooLarge || code == CURLE_FILESIZE_EXCEEDED)
            throw HttpError(HttpError::Kind::tooLarge,
                            std::string(method) + " " + url + ": the answer is longer than " +
                                std::to_string(bounds.maxBody) + " bytes");
        if (transfer.stalled)
            throw HttpError(HttpError::Kind::timeout,
                            std::string(method) + " " + url + ": no byte of the answer for " +
                                std::to_string(bounds.silence.count()) + " ms");
        switch (code) {
            case CURLE_OPERATION_TIMEDOUT:
                throw HttpError(HttpError::Kind::timeout, text);
            case CURLE_COULDNT_CONNECT:
            case CURLE_COULDNT_RESOLVE_HOST:
                throw HttpError(HttpError::Kind::unreachable, text);
            default:
                throw HttpError(HttpError::Kind::transfer, text);
        }
    }
    Response response;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &response.status);
    response.body = std::move(transfer.body);
    return response;
}

}  // namespace

void checkUrl(std::string_view url) {
    constexpr std::string_view kScheme = "http://";
    if (url.substr(0, kScheme.size()) != kScheme) refuse(url, "not http");
    for (unsigned char c : url)
        if (c <= ' ' || c >= 0x7f) refuse(url, "space, control or non-ASCII character");
    std::string_view rest = url.substr(kScheme.size());
    const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    if (authority.find('@') != std::string_view::npos) refuse(url, "user name in the address");
    std::string_view host;
    std::string_view port;
    if (authority.starts_with('[')) {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos) refuse(url, "unclosed IPv6 address");
        const std::string inside(authority.substr(1, close - 1));
        in6_addr v6{};
        if (inet_pton(AF_INET6, inside.c_str(), &v6) != 1 || !IN6_IS_ADDR_LOOPBACK(&v6))
            refuse(url, "not a loopback host");
        host = authority.substr(0, close + 1);
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after[0] != ':') refuse(url, "malformed port");
            port = after.substr(1);
        }
    } else {
        const std::size_t colon = authority.find(':');
        host = authority.substr(0, colon);
        if (colon != std::string_view::npos) port = authority.substr(colon + 1);
        if (!isLoopbackHost(host)) refuse(url, "not a loopback host");
    }
    if (!port.empty() || authority.ends_with(':')) {
        const bool digits =
            !port.empty() && port.size() <= 5 &&
            std::all_of(port.begin(), port.end(), [](unsigned char c) { return std::isdigit(c); });
        if (!digits || std::stoi(std::string(port)) > 65535) refuse(url, "malformed port");
    }
}

Response get(const std::string& url, std::chrono::milliseconds timeout, std::stop_token stop,
             Bounds bounds) {
    return perform("GET", url, nullptr, timeout, std::move(stop), bounds);
}

Response postJson(const std::string& url, std::string_view body, std::chrono::milliseconds timeout,
                  std::stop_token stop, Bounds bounds) {
    return perform("POST", url, &body, timeout, std::move(stop), bounds);
}

}  // namespace mirvo::LoopbackHttp
