#include "app/model/system/SingleInstance.h"

#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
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

}  // namespace

const QString SingleInstance::kRelaunchedArgument = QStringLiteral("--relaunched");

SingleInstance::SingleInstance(QString runtimeDir, QObject* parent)
    : QObject(parent), m_dir(std::move(runtimeDir)) {
    if (m_dir.isEmpty()) m_dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

SingleInstance::~SingleInstance() {
    // The socket goes before the lock, so that a start that takes the lock next finds no stale
    // listener of ours.
    if (m_server) m_server->close();
}

bool SingleInstance::acquire(int waitMs) {
    if (m_server) return true;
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
    // A socket left by a process that crashed would refuse to be listened on again.
    QLocalServer::removeServer(socketPath(m_dir));
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(socketPath(m_dir))) {
        m_error = QStringLiteral("cannot listen for later starts: ") + server->errorString();
        delete server;
        m_lock.reset();
        return false;
    }
    connect(server, &QLocalServer::newConnection, this, &SingleInstance::onConnection);
    m_server = server;
    return true;
}

void SingleInstance::onConnection() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            QDataStream in(socket);
            in.startTransaction();
            QStringList arguments;
            in >> arguments;
            if (!in.commitTransaction()) return;  // the rest is still on its way
            socket->write(&kAck, 1);
            socket->disconnectFromServer();
            emit argumentsReceived(arguments);
        });
    }
}

bool SingleInstance::sendToPrimary(const QStringList& arguments, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    // The holder of the lock may be a moment away from listening, having just started.
    for (;;) {
        socket.connectToServer(socketPath(m_dir));
        if (socket.waitForConnected(int(deadline.remainingTime()))) break;
        if (deadline.hasExpired()) return false;
        QThread::msleep(50);
    }
    QByteArray message;
    QDataStream out(&message, QIODevice::WriteOnly);
    out << arguments;
    socket.write(message);
    if (!socket.waitForBytesWritten(int(deadline.remainingTime()))) return false;
    while (socket.bytesAvailable() == 0)
        if (!socket.waitForReadyRead(int(deadline.remainingTime()))) return false;
    char ack = 0;
    return socket.read(&ack, 1) == 1 && ack == kAck;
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
