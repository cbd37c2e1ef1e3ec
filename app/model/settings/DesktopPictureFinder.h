#pragma once
// Finds the picture the desktop shows, asking the running desktop the way it keeps it: GNOME,
// Cinnamon and MATE through GSettings (in-process), Xfce through xfconf-query, Plasma from its
// applets file, any other session from feh's ~/.fehbg. Safe to call from any thread; the answer is
// kept 2 s, so a burst of callers asks the desktop once.
#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace mirvo::app {

// What the finder reads of the session: environment variables, files and the output of
// commands. Tests hand in fakes. Implementations are called from any thread.
class DesktopSession {
  public:
    virtual ~DesktopSession() = default;
    virtual QString environment(const char* name) const = 0;
    virtual std::optional<QByteArray> readFile(const QString& path) const = 0;
    // The string value of a GSettings key; none when its schema is not installed or lacks it.
    virtual std::optional<QString> setting(const QString& schema, const QString& key) const = 0;
    // The standard output of the program argv[0] run with the other arguments (no shell), when
    // it exits with 0 in time; none otherwise.
    virtual std::optional<QByteArray> run(const QStringList& argv) const = 0;
};

// This process's environment, its files, and programs from PATH, each given `timeout` from its
// start to its exit (runProgram).
class SystemDesktopSession final : public DesktopSession {
  public:
    explicit SystemDesktopSession(std::chrono::milliseconds timeout = std::chrono::seconds(2));
    QString environment(const char* name) const override;
    std::optional<QByteArray> readFile(const QString& path) const override;
    std::optional<QString> setting(const QString& schema, const QString& key) const override;
    std::optional<QByteArray> run(const QStringList& argv) const override;

  private:
    std::chrono::milliseconds m_timeout;
};

class DesktopPictureFinder {
  public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // `primaryMonitor` (the RandR output name) chooses Xfce's per-monitor setting, `screen` (device
    // pixels) the size of a Plasma wallpaper package; both are read on the GUI thread by the
    // caller.
    DesktopPictureFinder(std::shared_ptr<const DesktopSession> session, QString primaryMonitor,
                         QSize screen, Clock clock = std::chrono::steady_clock::now);

    // The path of the desktop picture when it is a readable image, else none.
    std::optional<QString> find() const;

    // The path a GSettings string value names: file:///a%20b.jpg or /a b.jpg, also quoted as the
    // gsettings tool prints them; none for an empty or unreadable value.
    static std::optional<QString> pathFromSetting(const QByteArray& value);

  private:
    std::optional<QString> lookUp() const;
    std::optional<QString> gnome() const;
    std::optional<QString> gsetting(const QString& schema, const QString& key) const;
    std::optional<QString> xfce() const;
    std::optional<QString> plasma() const;
    std::optional<QString> feh() const;
    QString home() const;

    std::shared_ptr<const DesktopSession> m_session;
    QString m_primaryMonitor;
    QSize m_screen;
    Clock m_clock;

    mutable std::mutex m_mutex;
    mutable std::optional<std::chrono::steady_clock::time_point> m_askedAt;
    mutable std::optional<QString> m_answer;
};

}  // namespace mirvo::app
