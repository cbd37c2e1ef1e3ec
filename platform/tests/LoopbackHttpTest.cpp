#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <stop_token>
#include <string>

#include "LoopbackFileServer.h"
#include "RunawayHttpServer.h"
#include "core/Cancelled.h"
#include "platform/net/LoopbackHttp.h"

namespace mirvo {
namespace {

using LoopbackHttp::HttpError;
using namespace std::chrono_literals;

// A socket listening on an ephemeral loopback port that never accepts: the kernel completes the
// connections, and nothing ever answers them.
class SilentListener {
  public:
    SilentListener() { m_fd = testing::listenOnLoopback(m_port, SOCK_NONBLOCK); }
    ~SilentListener() { close(m_fd); }
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

    int port() const { return m_port; }
    // Blocks until a connection waits to be accepted, leaving it waiting; false after `timeout`.
    bool awaitConnection(std::chrono::milliseconds timeout) const {
        pollfd waiting{m_fd, POLLIN, 0};
        return poll(&waiting, 1, static_cast<int>(timeout.count())) == 1;
    }
    bool connectionArrived() const {
        const int connection = accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) return false;
        close(connection);
        return true;
    }

  private:
    int m_fd = -1;
    int m_port = 0;
};

HttpError::Kind failureOf(const std::string& url, std::chrono::milliseconds timeout) {
    try {
        LoopbackHttp::get(url, timeout);
    } catch (const HttpError& error) {
        return error.kind();
    }
    ADD_FAILURE() << url << " answered";
    return HttpError::Kind::transfer;
}

TEST(LoopbackHttp, AcceptsOnlyPlainHttpToThisComputer) {
    for (const char* url :
         {"http://127.0.0.1:8080/v1/models", "http://127.0.0.1", "http://localhost/",
          "http://LOCALHOST:80/health?x=1", "http://127.200.3.4:1/", "http://[::1]:8080/",
          "http://[0:0:0:0:0:0:0:1]/"})
        EXPECT_NO_THROW(LoopbackHttp::checkUrl(url)) << url;

    const SilentListener listener;
    const std::string port = std::to_string(listener.port());
    const std::string refused[] = {
        "https://127.0.0.1:" + port + "/",
        "ftp://127.0.0.1:" + port + "/",
        "HTTP://127.0.0.1:" + port + "/",
        "http://user@127.0.0.1:" + port + "/",
        "http://127.0.0.1:" + port + "@example.com/",
        "http://example.com:" + port + "/",
        "http://127.0.0.1.example.com:" + port + "/",
        "http://10.0.0.1:" + port + "/",
        "http://0.0.0.0:" + port + "/",
        "http://2130706433:" + port + "/",  // 127.0.0.1 as one number
        "http://0x7f.0.0.1:" + port + "/",
        "http://[::2]:" + port + "/",
        "http://[::ffff:10.0.0.1]:" + port + "/",
        "http://127.0.0.1:" + port + " /",
        "http://127.0.0.1:99999/",
        "http://127.0.0.1:/",
        "127.0.0.1:" + port,
    };
    for (const std::string& url : refused)
        EXPECT_EQ(failureOf(url, 2s), HttpError::Kind::notLoopback) << url;
    EXPECT_FALSE(listener.connectionArrived()) << "a refused request connected";
}

TEST(LoopbackHttp, ReportsTimeOutAndNoServerAsErrors) {
    const SilentListener listener;
    const std::string url = "http://127.0.0.1:" + std::to_string(listener.port()) + "/health";
    const auto start = std::chrono::steady_clock::now();
    try {
        LoopbackHttp::postJson(url, R"({"a":1})", 300ms);
        ADD_FAILURE() << "a silent server answered";
    } catch (const HttpError& error) {
        EXPECT_EQ(error.kind(), HttpError::Kind::timeout);
        EXPECT_NE(std::string(error.what()).find("POST " + url + ": "), std::string::npos)
            << error.what();
        EXPECT_GT(std::string(error.what()).size(), ("POST " + url + ": ").size());
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);

    int closedPort = 0;
    {
        const SilentListener gone;
        closedPort = gone.port();
    }
    EXPECT_EQ(failureOf("http://127.0.0.1:" + std::to_string(closedPort) + "/", 2s),
              HttpError::Kind::unreachable);
}

TEST(LoopbackHttp, AStopEndsARequestToASilentServer) {
    const SilentListener listener;
    const std::string url = "http://127.0.0.1:" + std::to_string(listener.port()) + "/";
    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_THROW(LoopbackHttp::get(url, 2s, stopped.get_token()), Cancelled);
    EXPECT_FALSE(listener.connectionArrived()) << "a stopped request connected";

    for (const bool post : {false, true}) {
        std::stop_source stop;
        auto request = std::async(std::launch::async, [&] {
            const auto start = std::chrono::steady_clock::now();
            // Without the stop this waits out its 5 min time-out.
            if (post)
                LoopbackHttp::postJson(url, R"({"a":1})", 5min, stop.get_token());
            else
                LoopbackHttp::get(url, 5min, stop.get_token());
            return std::chrono::steady_clock::now() - start;
        });
        ASSERT_TRUE(listener.awaitConnection(10s));
        const auto asked = std::chrono::steady_clock::now();
        stop.request_stop();
        ASSERT_EQ(request.wait_for(10s), std::future_status::ready) << "post " << post;
        EXPECT_THROW(request.get(), Cancelled) << "post " << post;
        EXPECT_LT(std::chrono::steady_clock::now() - asked, 5s);
        EXPECT_TRUE(listener.connectionArrived());
    }
}

TEST(LoopbackHttp, AnAnswerPastItsBoundsFailsWithoutBeingHeld) {
    using Manner = testing::RunawayHttpServer::Manner;
    const struct {
        const char* name;
        Manner manner;
        LoopbackHttp::Bounds bounds;
        HttpError::Kind kind;
    } cases[] = {
        {"endless, the default bound", Manner::endless, {}, HttpError::Kind::tooLarge},
        {"endless", Manner::endless, {1 << 20, 1s}, HttpError::Kind::tooLarge},
        {"a length past the bound", Manner::huge, {1 << 20, 1s}, HttpError::Kind::tooLarge},
        {"stalls midway", Manner::stalls, {1 << 20, 1s}, HttpError::Kind::timeout},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const testing::RunawayHttpServer server(c.manner, R"({"a":")");
        const testing::PeakMemory memory;
        if (!memory.available()) GTEST_SKIP() << "the kernel does not reset the peak memory";
        for (const bool post : {false, true}) {
            try {
                if (post)
                    LoopbackHttp::postJson(server.address() + "/", R"({"a":1})", 5s, {}, c.bounds);
                else
                    LoopbackHttp::get(server.address() + "/", 5s, {}, c.bounds);
                ADD_FAILURE() << "an answer past its bounds was taken";
            } catch (const HttpError& error) {
                EXPECT_EQ(error.kind(), c.kind) << error.what();
                // The silence, not the whole time-out, ends a stalled answer.
                if (c.manner == Manner::stalls)
                    EXPECT_NE(std::string(error.what()).find("no byte"), std::string::npos)
                        << error.what();
            }
        }
        EXPECT_LT(memory.growth(), 300 << 20);
        EXPECT_EQ(server.requests(), 2);
    }
}

}  // namespace
}  // namespace mirvo
