#pragma once
// A small blocking HTTP client for servers on this computer only: plain http to a loopback host
// (127.0.0.0/8, [::1] or localhost). The URL is checked before anything is sent, and the address
// actually connected is checked again, so a name that resolves elsewhere is refused too. No
// redirect is followed and no proxy is used. Blocking; any thread; one transfer per call.
// A request whose stop token is asked to stop ends within about a second by throwing
// mirvo::Cancelled (core/Cancelled.h), also while the server stays silent. An answer is never held
// past its bounds: a server that sends without end, or stalls midway, fails the request.
#include <chrono>
#include <cstddef>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>

namespace mirvo::LoopbackHttp {

struct Response {
    long status = 0;  // the HTTP status code
    std::string body;
};

// A request that did not get an answer. what() names the method and URL and carries curl's text.
class HttpError : public std::runtime_error {
  public:
    enum class Kind {
        notLoopback,  // refused: not plain http to this computer; nothing was sent
        unreachable,  // nothing answers at that address
        timeout,      // no complete answer within the time-out, or the answer stalled
        tooLarge,     // the answer's body is longer than the caller takes
        transfer,     // any other failure of the exchange
    };
    HttpError(Kind kind, const std::string& what) : std::runtime_error(what), m_kind(kind) {}
    Kind kind() const noexcept { return m_kind; }

  private:
    Kind m_kind;
};

// What a caller takes of an answer besides its time-out.
struct Bounds {
    // The longest body; a longer one fails with HttpError(tooLarge) as soon as it is announced or
    // passes the bound, before the rest is read.
    std::size_t maxBody = 16 * 1024 * 1024;
    // Once the server has begun its answer, a pause this long without a byte fails the request
    // with HttpError(timeout), seen within about a second. Zero: only the time-out counts. The
    // wait for the answer's first byte is bounded by the time-out alone: a server may think long
    // before it says anything.
    std::chrono::milliseconds silence{0};
};

// Throws HttpError(notLoopback) unless `url` is "http://", a loopback host, an optional port and
// an optional path.
void checkUrl(std::string_view url);

// The answer to a GET, whatever its status. Throws HttpError, or Cancelled once `stop` stops.
Response get(const std::string& url, std::chrono::milliseconds timeout, std::stop_token stop = {},
             Bounds bounds = {});

// The answer to a POST of a JSON body, whatever its status. Throws HttpError, or Cancelled once
// `stop` stops.
Response postJson(const std::string& url, std::string_view body, std::chrono::milliseconds timeout,
                  std::stop_token stop = {}, Bounds bounds = {});

}  // namespace mirvo::LoopbackHttp
