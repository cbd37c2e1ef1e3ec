#pragma once
// A web server on an ephemeral port of 127.0.0.1 that answers every request badly, each connection
// on a thread of its own: with a body that never ends, with a length too large to take, with a
// first piece and then nothing, or not at all. It stops by itself: each connection ends after
// kMaxSeconds or kMaxBytes, and it takes at most kMaxConnections. Also the measure of how much
// memory a test took meanwhile.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackFileServer.h"

namespace mirvo::testing {

class RunawayHttpServer {
  public:
    enum class Manner {
        endless,  // no length announced, the body runs on as fast as the client reads it
        huge,     // a length of a terabyte announced, then sent as for `endless`
        stalls,   // the head and the first piece of the body, then silence
        never,    // the request is read and never answered
    };
    static constexpr std::chrono::seconds kMaxSeconds{30};
    static constexpr std::int64_t kMaxBytes = std::int64_t{2} << 30;
    static constexpr std::size_t kMaxConnections = 16;

    // The body starts with `start` and goes on with `fill` bytes; `status` heads the answer.
    explicit RunawayHttpServer(Manner manner, std::string start = {}, char fill = ' ',
                               int status = 200)
        : m_manner(manner), m_start(std::move(start)), m_fill(fill), m_status(status) {
        m_listener = listenOnLoopback(m_port);
        if (pipe2(m_wake, O_CLOEXEC) != 0) {
            close(m_listener);
            throw std::runtime_error("pipe");
        }
        m_thread = std::thread([this] { serve(); });
    }
    ~RunawayHttpServer() {
        const char stop = 0;
        [[maybe_unused]] const ssize_t n = write(m_wake[1], &stop, 1);
        m_thread.join();
        for (std::thread& connection : m_connections) connection.join();
        close(m_listener);
        close(m_wake[0]);
        close(m_wake[1]);
    }
    RunawayHttpServer(const RunawayHttpServer&) = delete;
    RunawayHttpServer& operator=(const RunawayHttpServer&) = delete;

    // "http://127.0.0.1:<port>"
    std::string address() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    // The requests answered so far.
    int requests() const {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

  private:
    // Waits for `events` on `fd` or for the wake pipe; false once the server is to stop.
    bool await(int fd, short events, int ms) const {
        pollfd fds[2] = {{fd, events, 0}, {m_wake[0], POLLIN, 0}};
        return poll(fds, 2, ms) >= 0 && !fds[1].revents;
    }

    void serve() {
        while (m_connections.size() < kMaxConnections) {
            if (!await(m_listener, POLLIN, -1)) return;
            const int connection = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection >= 0)
                m_connections.emplace_back([this, connection] { handle(connection); });
        }
    }

    void handle(int connection) {
        if (readRequest(connection)) {
            {
                std::lock_guard lock(m_mutex);
                ++m_requests;
            }
            answer(connection);
        }
        close(connection);
    }

    // The head and any body its Content-Length announces; false when the client gives up.
    bool readRequest(int connection) const {
        std::string data;
        char buffer[4096];
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (;;) {
            const std::size_t end = data.find("\r\n\r\n");
            if (end != std::string::npos) {
                std::size_t length = 0;
                for (const char* name : {"\r\nContent-Length:", "\r\ncontent-length:"})
                    if (const auto at = data.find(name); at != std::string::npos && at < end)
                        length = std::strtoul(data.c_str() + at + std::strlen(name), nullptr, 10);
                if (data.size() >= end + 4 + length) return true;
            }
            if (std::chrono::steady_clock::now() > deadline || !await(connection, POLLIN, 1000))
                return false;
            const ssize_t n = recv(connection, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n == 0) return false;
            if (n > 0) data.append(buffer, static_cast<std::size_t>(n));
        }
    }

    // Sends all of `bytes` unless the client goes, the deadline passes or the server stops; false
    // then.
    bool send(int connection, const char* bytes, std::size_t size,
              std::chrono::steady_clock::time_point deadline) const {
        while (size > 0) {
            if (std::chrono::steady_clock::now() > deadline || !await(connection, POLLOUT, 1000))
                return false;
            const ssize_t n = ::send(connection, bytes, size, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && errno != EAGAIN) return false;
            if (n > 0) {
                bytes += n;
                size -= static_cast<std::size_t>(n);
            }
        }
        return true;
    }

    void answer(int connection) const {
        const auto deadline = std::chrono::steady_clock::now() + kMaxSeconds;
        std::string head = "HTTP/1.1 " + std::to_string(m_status) +
                           " Runaway\r\nContent-Type: application/json\r\n";
        if (m_manner == Manner::huge) head += "Content-Length: 1000000000000\r\n";
        head += "Connection: close\r\n\r\n" + m_start;
        if (m_manner == Manner::stalls) head.append(1000, m_fill);
        if (m_manner != Manner::never) send(connection, head.data(), head.size(), deadline);
        if (m_manner == Manner::never || m_manner == Manner::stalls) {
            // Held open, silent, until the client goes or the server stops.
            char byte;
            while (std::chrono::steady_clock::now() < deadline && await(connection, POLLIN, 1000)) {
                const ssize_t n = recv(connection, &byte, 1, MSG_DONTWAIT);
                if (n == 0 || (n < 0 && errno != EAGAIN)) return;
            }
            return;
        }
        const std::string piece(64 * 1024, m_fill);
        for (std::int64_t sent = 0;
             sent < kMaxBytes && send(connection, piece.data(), piece.size(), deadline);
             sent += static_cast<std::int64_t>(piece.size())) {
        }
    }

    Manner m_manner;
    std::string m_start;
    char m_fill;
    int m_status;
    int m_listener = -1;
    int m_port = 0;
    int m_wake[2] = {-1, -1};
    mutable std::mutex m_mutex;
    int m_requests = 0;
    std::vector<std::thread> m_connections;  // the serving thread's, until the destructor
    std::thread m_thread;
};

// How much the resident memory of this process grows from construction on, at its peak: the kernel
// forgets the earlier peak on construction. Skip the test when `available()` is false.
class PeakMemory {
  public:
    PeakMemory() {
        std::ofstream clear("/proc/self/clear_refs");
        clear << "5";
        clear.flush();
        m_available = clear.good();
        m_start = kib("VmRSS:");
    }
    bool available() const { return m_available && m_start > 0; }
    // In bytes.
    std::int64_t growth() const { return (kib("VmHWM:") - m_start) * 1024; }

  private:
    static std::int64_t kib(const std::string& field) {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind(field, 0) == 0) return std::atoll(line.c_str() + field.size());
        return -1;
    }
    bool m_available = false;
    std::int64_t m_start = 0;
};

}  // namespace mirvo::testing
