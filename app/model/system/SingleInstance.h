#pragma once
// One Mirvo per user. The first process takes a lock file in the user's runtime folder and listens
// on a local socket beside it; a later start finds the lock taken, hands its arguments (a bundle to
// open) to the first over the socket and ends. A relaunched process is started while its parent
// still runs, so it waits, bounded, for the parent to let go of the lock. GUI thread only.
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QLockFile;
class QSocketNotifier;

namespace mirvo::app {

class SingleInstance final : public QObject {
    Q_OBJECT

  public:
    // Marks the arguments of a relaunched process, which waits for its parent's lock: its start
    // calls acquire(kRelaunchWaitMs) where a first start calls acquire().
    static const QString kRelaunchedArgument;
    static constexpr int kRelaunchWaitMs = 10'000;

    // `runtimeDir`: where the lock and the socket live; empty: the user's runtime folder.
    explicit SingleInstance(QString runtimeDir = {}, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Becomes the one instance: takes the lock, waiting up to `waitMs` for a holder to quit, and
    // listens for later starts. False when another instance keeps it (or the folder is unusable:
    // then errorText() says why and no instance can be reached either).
    bool acquire(int waitMs = 0);
    bool isPrimary() const { return m_server >= 0; }
    const QString& errorText() const { return m_error; }

    // Hands `arguments` to the instance that holds the lock and waits until it took them; false
    // when none did within `timeoutMs`. Blocks: for a process that is about to end.
    bool sendToPrimary(const QStringList& arguments, int timeoutMs = 3'000);

  signals:
    // A later start's arguments, as it gave them.
    void argumentsReceived(const QStringList& arguments);

  private:
    struct Peer;
    void onConnection();
    void onReadable(Peer* peer);
    void drop(Peer* peer);

    QString m_dir;
    QString m_error;
    std::unique_ptr<QLockFile> m_lock;
    // The listening socket, a plain Unix socket: Qt's local sockets would bring Qt Network and
    // its libraries into every start.
    int m_server = -1;
    QSocketNotifier* m_serverNotifier = nullptr;
    std::map<Peer*, std::unique_ptr<Peer>> m_peers;
};

// Starts `program` with `arguments` as a new process that outlives this one and, only when it
// started, runs `quit` on a later pass of the event loop. Returns the reason when it did not start,
// such as "execv: No such file or directory" (then `quit` never runs).
std::optional<QString> relaunch(const QString& program, const QStringList& arguments,
                                std::function<void()> quit);

}  // namespace mirvo::app
