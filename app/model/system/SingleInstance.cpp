#include "app/model/system/SingleInstance.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <utility>

namespace mirvo::app {

namespace {

constexpr char kAck = '\x06';

QString lockPath(const QString& dir) {
    return dir + QStringLiteral("/mirvo.lock");
}

QString socketPath(const QString& dir) {
    return dir + QStringLiteral("/mirvo.socket");
}

// A later start's arguments are a few paths: more than this is no start of ours.
constexpr qsizetype kMaxMessage = 1 << 20;

// False when the path does not fit a socket's address.
bool socketAddress(const QString& path, sockaddr_un& address) {
    const QByteArray native = QFile::encodeName(path);
    if (native.size() >= qsizetype(sizeof address.sun_path)) return false;
    address = {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
    return true;
}

// Waits for `events` on `fd` until `deadline`; false when it passed first.
bool waitFor(int fd, short events, const QDeadlineTimer& deadline) {
    for (;;) {
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, int(deadline.remainingTime()));
        if (ready > 0) return true;
        if (ready == 0 || errno != EINTR) return false;
    }
}

}  // namespace

struct SingleInstance::Peer {
    int fd = -1;
    QSocketNotifier* notifier = nullptr;
    QByteArray received;
};

const QString SingleInstance::kRelaunchedArgument = QStringLiteral("--relaunched");

SingleInstance::SingleInstance(QString runtimeDir, QObject* parent)
    : QObject(parent), m_dir(std::move(runtimeDir)) {
    if (m_dir.isEmpty()) m_dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

SingleInstance::~SingleInstance() {
    while (!m_peers.empty()) drop(m_peers.begin()->first);
    // The socket goes before the lock, so that a start that takes the lock next finds no stale
    // listener of ours.
    if (m_server >= 0) {
        delete m_serverNotifier;
        ::close(m_server);
        ::unlink(QFile::encodeName(socketPath(m_dir)).constData());
    }
}

bool SingleInstance::acquire(int waitMs) {
    if (m_server >= 0) return true;
    if (m_dir.isEmpty() || !QDir().mkpath(m_dir)) {
        m_error = QStringLiteral("no runtime folder for the instance lock");
        return false;
    }
    m_lock = std::make_unique<QLockFile>(lockPath(m_dir));
    // Only a holder that no longer runs makes the lock stale, never its age: Mirvo runs for days.
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(waitMs)) {
        if (m_lock->error() != QLockFile::LockFailedError)
            m_error = QStringLiteral("cannot write the instance lock in ") + m_dir;
        m_lock.reset();
        return false;
    }
    sockaddr_un address;
    const QString path = socketPath(m_dir);
    if (!socketAddress(path, address)) {
        m_error = QStringLiteral("cannot listen for later starts: the path is too long: ") + path;
        m_lock.reset();
        return false;
    }
    const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    // A socket left by a process that crashed would refuse to be bound again. Only this user may
    // connect: the socket is closed to others before it listens, so nobody reaches it between.
    ::unlink(address.sun_path);
    if (server < 0 ||
        ::bind(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(address.sun_path, S_IRUSR | S_IWUSR) != 0 || ::listen(server, 8) != 0) {
        m_error = QStringLiteral("cannot listen for later starts: ") +
                  QString::fromLocal8Bit(std::strerror(errno));
        if (server >= 0) ::close(server);
        m_lock.reset();
        return false;
    }
    m_server = server;
    m_serverNotifier = new QSocketNotifier(server, QSocketNotifier::Read, this);
    connect(m_serverNotifier, &QSocketNotifier::activated, this, &SingleInstance::onConnection);
    return true;
}

void SingleInstance::onConnection() {
    for (;;) {
        const int fd = ::accept4(m_server, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return;  // EAGAIN: none waits
        }
        auto peer = std::make_unique<Peer>();
        Peer* const raw = peer.get();
        raw->fd = fd;
        raw->notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(raw->notifier, &QSocketNotifier::activated, this, [this, raw] { onReadable(raw); });
        m_peers.emplace(raw, std::move(peer));
    }
}

void SingleInstance::onReadable(Peer* peer) {
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::recv(peer->fd, buffer, sizeof buffer, 0);
        if (got > 0) {
            peer->received.append(buffer, got);
            if (peer->received.size() > kMaxMessage) return drop(peer);
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        return drop(peer);  // the start went away before its message was whole
    }
    QDataStream in(peer->received);
    in.startTransaction();
    QStringList arguments;
    in >> arguments;
    if (!in.commitTransaction()) return;  // the rest is still on its way
    [[maybe_unused]] const ssize_t sent = ::send(peer->fd, &kAck, 1, MSG_NOSIGNAL);
    drop(peer);
    emit argumentsReceived(arguments);
}

void SingleInstance::drop(Peer* peer) {
    const auto found = m_peers.find(peer);
    if (found == m_peers.end()) return;
    // Deleted later: the notifier may be the one whose signal is being handled.
    peer->notifier->setEnabled(false);
    peer->notifier->deleteLater();
    ::close(peer->fd);
    m_peers.erase(found);
}

bool SingleInstance::sendToPrimary(const QStringList& arguments, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    sockaddr_un address;
    if (!socketAddress(socketPath(m_dir), address)) return false;
    QByteArray message;
    QDataStream out(&message, QIODevice::WriteOnly);
    out << arguments;
    int fd = -1;
    // The holder of the lock may be a moment away from listening, having just started. Without
    // waiting in connect: a holder that stopped taking starts fills its queue, and a waiting
    // connect would outlast the time-out.
    for (;;) {
        fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) return false;
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) break;
        ::close(fd);
        if (deadline.hasExpired()) return false;
        QThread::msleep(50);
    }
    const auto done = [fd](bool result) {
        ::close(fd);
        return result;
    };
    for (qsizetype written = 0; written < message.size();) {
        if (!waitFor(fd, POLLOUT, deadline)) return done(false);
        const ssize_t sent = ::send(fd, message.constData() + written,
                                    size_t(message.size() - written), MSG_NOSIGNAL);
        if (sent < 0 && errno != EINTR && errno != EAGAIN) return done(false);
        if (sent > 0) written += sent;
    }
    for (;;) {
        if (!waitFor(fd, POLLIN, deadline)) return done(false);
        char ack = 0;
        const ssize_t got = ::recv(fd, &ack, 1, 0);
        if (got == 1) return done(ack == kAck);
        if (got == 0 || (errno != EINTR && errno != EAGAIN)) return done(false);
    }
}

std::optional<QString> relaunch(const QString& program, const QStringList& arguments,
                                std::function<void()> quit) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    if (!process.startDetached()) return process.errorString();
    QTimer::singleShot(0, std::move(quit));
    return std::nullopt;
}

}  // namespace mirvo::app
