#pragma once
// A stand-in for a web service: plain HTTP/1.1 on an ephemeral port of 127.0.0.1, served by the
// test's own event loop. It records every request (target and headers) and answers each path with
// a canned reply, 404 for paths given none. One request a connection; the connection then closes.
#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <map>
#include <vector>

namespace mirvo::testing {

class LoopbackHttpServer {
  public:
    struct Request {
        QByteArray target;                         // path and query, as sent
        std::map<QByteArray, QByteArray> headers;  // names in lower case
    };
    struct Reply {
        int status = 200;
        QByteArray body;
        QByteArray location;         // a Location header when not empty
        bool announceLength = true;  // false: the body runs until the connection closes
    };

    LoopbackHttpServer() {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) serve(socket);
        });
    }

    bool listening() const { return m_server.isListening(); }
    // "http://127.0.0.1:<port>"
    QString address() const {
        return QStringLiteral("http://127.0.0.1:") + QString::number(m_server.serverPort());
    }
    quint16 port() const { return m_server.serverPort(); }

    void answer(const QByteArray& path, Reply reply) { m_replies[path] = std::move(reply); }
    const std::vector<Request>& requests() const { return m_requests; }

  private:
    void serve(QTcpSocket* socket) {
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            QByteArray& pending = m_pending[socket];
            pending += socket->readAll();
            const qsizetype end = pending.indexOf("\r\n\r\n");
            if (end < 0) return;
            const QList<QByteArray> lines = pending.left(end).split('\n');
            m_pending.erase(socket);
            Request request;
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            request.target = first.value(1);
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines[i].indexOf(':');
                if (colon > 0)
                    request.headers[lines[i].left(colon).trimmed().toLower()] =
                        lines[i].mid(colon + 1).trimmed();
            }
            m_requests.push_back(request);
            respond(socket, request.target.split('?').value(0));
        });
    }

    void respond(QTcpSocket* socket, const QByteArray& path) {
        const auto found = m_replies.find(path);
        const Reply reply = found != m_replies.end() ? found->second : Reply{404, "not here"};
        QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + " Canned\r\n";
        if (reply.announceLength)
            head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
        if (!reply.location.isEmpty()) head += "Location: " + reply.location + "\r\n";
        head += "Connection: close\r\n\r\n";
        socket->write(head + reply.body);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    std::map<QByteArray, Reply> m_replies;
    std::map<QTcpSocket*, QByteArray> m_pending;
    std::vector<Request> m_requests;
};

}  // namespace mirvo::testing
