#pragma once
// A web server for one test on an ephemeral port of 127.0.0.1, serving the same bytes at every
// path on a thread of its own: one request a connection, answered 200 with its length, then
// closed. Asked not to answer, it never even accepts: the kernel completes the connections and
// they wait unanswered, as behind a stalled network.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace mirvo::testing {

// A socket listening on an ephemeral port of 127.0.0.1 (`flags` as socket() takes them, such as
// SOCK_NONBLOCK); sets `port`. Throws when there is none to be had.
inline int listenOnLoopback(int& port, int flags = 0) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | flags, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(fd, 8) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (fd >= 0) close(fd);
        throw std::runtime_error("listen on loopback");
    }
    port = ntohs(address.sin_port);
    return fd;
}

class LoopbackFileServer {
  public:
    explicit LoopbackFileServer(std::string body, bool answer = true) : m_body(std::move(body)) {
        m_fd = listenOnLoopback(m_port);
        if (answer) m_thread = std::thread([this] { serve(); });
    }
    ~LoopbackFileServer() {
        {
            // Wakes the blocking accept and any transfer under way.
            std::lock_guard lock(m_mutex);
            shutdown(m_fd, SHUT_RDWR);
            if (m_connection >= 0) shutdown(m_connection, SHUT_RDWR);
        }
        if (m_thread.joinable()) m_thread.join();
        close(m_fd);
    }
    LoopbackFileServer(const LoopbackFileServer&) = delete;
    LoopbackFileServer& operator=(const LoopbackFileServer&) = delete;

    int port() const { return m_port; }
    // "http://127.0.0.1:<port><path>"
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }
    // The head (request line and headers) of every request answered so far.
    std::vector<std::string> requests() const {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }
    // Whether a connection waits to be accepted (only a server that does not answer leaves one).
    bool connectionWaiting() const {
        pollfd waiting{m_fd, POLLIN, 0};
        return poll(&waiting, 1, 0) == 1;
    }

  private:
    void serve() {
        for (;;) {
            const int connection = accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0) return;  // shut down
            {
                std::lock_guard lock(m_mutex);
                m_connection = connection;
            }
            std::string head;
            char buffer[4096];
            while (head.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = recv(connection, buffer, sizeof buffer, 0);
                if (n <= 0) break;
                head.append(buffer, static_cast<std::size_t>(n));
            }
            if (head.find("\r\n\r\n") != std::string::npos) {
                {
                    std::lock_guard lock(m_mutex);
                    m_requests.push_back(head.substr(0, head.find("\r\n\r\n")));
                }
                const std::string reply =
                    "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(m_body.size()) +
                    "\r\nConnection: close\r\n\r\n" + m_body;
                // A client that hangs up midway ends the transfer.
                for (std::size_t sent = 0; sent < reply.size();) {
                    const ssize_t n =
                        send(connection, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
                    if (n <= 0) break;
                    sent += static_cast<std::size_t>(n);
                }
            }
            std::lock_guard lock(m_mutex);
            close(connection);
            m_connection = -1;
        }
    }

    std::string m_body;
    int m_fd = -1;
    int m_port = 0;
    mutable std::mutex m_mutex;
    int m_connection = -1;
    std::vector<std::string> m_requests;
    std::thread m_thread;
};

}  // namespace mirvo::testing
