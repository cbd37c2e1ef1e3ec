#include "platform/media/NetworkAudioDecoder.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <vector>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "RunawayHttpServer.h"
#include "WavWriter.h"
#include "core/tests/TempDir.h"
#include "platform/media/MediaError.h"

namespace mirvo::platform {
namespace {

namespace fs = std::filesystem;

// A port nobody listens on right now, for a server started next.
int freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), size);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(fd);
    return ntohs(address.sin_port);
}

// OpenSSL's test server: serves the files of its working folder over HTTPS with a certificate
// made for `host`, signed by itself.
class HttpsFileServer {
  public:
    HttpsFileServer(const fs::path& folder, const QString& host) : m_port(freePort()) {
        const QString dir = QString::fromStdString(folder.string());
        const QString altName =
            host.front().isDigit() ? QStringLiteral("IP:") + host : QStringLiteral("DNS:") + host;
        QProcess make;
        make.setWorkingDirectory(dir);
        make.start(QStringLiteral("openssl"),
                   {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                    QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                    QStringLiteral("1"), QStringLiteral("-subj"), QStringLiteral("/CN=") + host,
                    QStringLiteral("-addext"), QStringLiteral("subjectAltName=") + altName,
                    QStringLiteral("-keyout"), QStringLiteral("key.pem"), QStringLiteral("-out"),
                    QStringLiteral("cert.pem")});
        if (!make.waitForFinished(60'000) || make.exitCode() != 0) return;
        m_server.setWorkingDirectory(dir);
        m_server.start(QStringLiteral("openssl"),
                       {QStringLiteral("s_server"), QStringLiteral("-accept"),
                        QStringLiteral("127.0.0.1:%1").arg(m_port), QStringLiteral("-cert"),
                        QStringLiteral("cert.pem"), QStringLiteral("-key"),
                        QStringLiteral("key.pem"), QStringLiteral("-WWW")});
        // It says ACCEPT once it listens.
        while (m_server.waitForReadyRead(10'000))
            if (m_server.readAllStandardOutput().contains("ACCEPT")) {
                m_ok = true;
                return;
            }
    }
    ~HttpsFileServer() {
        m_server.kill();
        m_server.waitForFinished();
    }
    bool ok() const { return m_ok; }
    std::string address(const std::string& path) const {
        return "https://127.0.0.1:" + std::to_string(m_port) + path;
    }

  private:
    int m_port;
    QProcess m_server;
    bool m_ok = false;
};

TEST(NetworkAudioDecoder, HttpsTakesOnlyACertificateOfTrustedAuthoritiesForTheHost) {
    if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty())
        GTEST_SKIP() << "openssl is not installed: no HTTPS server to test against";
    const struct {
        const char* name;
        QString certifiedHost;
        bool trustTheServer;
        bool opens;
    } cases[] = {
        {"a server of a trusted authority", QStringLiteral("127.0.0.1"), true, true},
        {"a certificate signed by the server itself", QStringLiteral("127.0.0.1"), false, false},
        {"a trusted certificate for another host", QStringLiteral("other.test"), true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mirvo::testing::TempDir dir;
        std::vector<float> tone;
        for (int f = 0; f < 4410; ++f)
            tone.push_back(0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * f / 44.1)));
        mirvo::testing::writeWav16(dir.path() / "tone.wav", tone, 1, 44100);
        HttpsFileServer server(dir.path(), c.certifiedHost);
        ASSERT_TRUE(server.ok()) << "the HTTPS test server did not start";
        NetworkAudioOptions options{.protocols = "https,tls,tcp", .userAgent = "Mirvo"};
        if (c.trustTheServer) options.caFile = (dir.path() / "cert.pem").string();
        if (!c.opens) {
            EXPECT_THROW(NetworkAudioDecoder(server.address("/tone.wav"), options, 48000, 2),
                         MediaError);
            continue;
        }
        // OpenSSL's server ends its answers without closing TLS properly, which FFmpeg reads as
        // a failure at the end: the first samples are what tells that the stream was taken.
        NetworkAudioDecoder decoder(server.address("/tone.wav"), options, 48000, 2);
        EXPECT_FALSE(decoder.read().empty());
    }
}

// The head of a WAV file of 16-bit mono at 44.1 kHz whose sizes say "until the stream ends".
std::string endlessWavHead() {
    std::string head = "RIFF\xff\xff\xff\xffWAVEfmt ";
    const auto put = [&head](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) head += static_cast<char>((value >> (8 * i)) & 0xff);
    };
    put(16, 4);         // the format chunk's size
    put(1, 2);          // PCM
    put(1, 2);          // channels
    put(44100, 4);      // frames a second
    put(44100 * 2, 4);  // bytes a second
    put(2, 2);          // bytes a frame
    put(16, 2);         // bits a sample
    head += "data\xff\xff\xff\xff";
    return head;
}

TEST(NetworkAudioDecoder, AStreamPastItsBoundsFails) {
    using Runaway = mirvo::testing::RunawayHttpServer;
    const Runaway::Manner manners[] = {Runaway::Manner::endless, Runaway::Manner::huge,
                                       Runaway::Manner::stalls, Runaway::Manner::never};
    const NetworkAudioOptions options{.protocols = "http,tcp",
                                      .userAgent = "Mirvo",
                                      .readTimeout = std::chrono::milliseconds(500),
                                      .maxBytes = 1 << 20};
    for (const Runaway::Manner manner : manners) {
        SCOPED_TRACE(static_cast<int>(manner));
        const Runaway server(manner, endlessWavHead(), '\0');
        std::size_t samples = 0;
        try {
            NetworkAudioDecoder decoder(server.address() + "/song.wav", options, 48000, 2);
            // More than the bound's worth of sound comes only when the bound is not kept.
            while (samples < std::size_t{48000} * 2 * 60) {
                const std::span<const float> got = decoder.read();
                if (got.empty()) break;
                samples += got.size();
            }
            ADD_FAILURE() << "the stream went on or ended well";
        } catch (const MediaError& error) {
            EXPECT_LT(samples, std::size_t{48000} * 2 * 20) << error.what();
        }
        EXPECT_EQ(server.requests(), 1);
    }
}

}  // namespace
}  // namespace mirvo::platform
