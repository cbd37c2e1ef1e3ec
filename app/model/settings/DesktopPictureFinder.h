#pragma once
// Finds the picture the desktop shows, asking the running desktop the way it keeps it: GNOME,
// Cinnamon and MATE through GSettings and Xfce through xfconf (both in-process), Plasma from its
// applets file, any other session from feh's ~/.fehbg. Safe to call from any thread. An answer
// from a desktop that tells of its changes is kept until it does; any other is kept 2 s, so a
// burst of callers asks the desktop once.
#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace mirvo::app {

class XfconfConnection;

// What the finder reads of the session: environment variables, files, GSettings and xfconf.
// Tests hand in fakes. Implementations are called from any thread, but for watch().
class DesktopSession {
  public:
    virtual ~DesktopSession() = default;
    virtual QString environment(const char* name) const = 0;
    virtual std::optional<QByteArray> readFile(const QString& path) const = 0;
    // The string value of a GSettings key; none when its schema is not installed or lacks it.
    virtual std::optional<QString> setting(const QString& schema, const QString& key) const = 0;
    // The names of the properties of xfconf's `channel` at and under `root`; none when xfconf
    // cannot be reached.
    virtual std::optional<QStringList> xfconfProperties(const QString& channel,
                                                        const QString& root) const = 0;
    // The value of an xfconf property when it holds a string.
    virtual std::optional<QString> xfconfString(const QString& channel,
                                                const QString& property) const = 0;

    // What a watch listens to: GSettings schemas and xfconf channels.
    struct Watched {
        QStringList schemas;
        QStringList xfconfChannels;
    };
    // Calls `changed` each time something in `watched` changes, while the returned watch lives;
    // null when this session cannot tell. Called on the GUI thread.
    virtual std::shared_ptr<void> watch(const Watched& watched,
                                        std::function<void()> changed) const;
};

// This process's environment, its files, and the desktop's settings read in-process. It tells of
// changes when watched from the GUI thread of an application that iterates GLib's main context.
class SystemDesktopSession final : public DesktopSession {
  public:
    SystemDesktopSession();
    ~SystemDesktopSession() override;
    QString environment(const char* name) const override;
    std::optional<QByteArray> readFile(const QString& path) const override;
    std::optional<QString> setting(const QString& schema, const QString& key) const override;
    std::optional<QStringList> xfconfProperties(const QString& channel,
                                                const QString& root) const override;
    std::optional<QString> xfconfString(const QString& channel,
                                        const QString& property) const override;
    std::shared_ptr<void> watch(const Watched& watched,
                                std::function<void()> changed) const override;

  private:
    // The xfconf connection, opened on first use and kept; null when it cannot be opened.
    std::shared_ptr<XfconfConnection> xfconf() const;

    mutable std::mutex m_mutex;
    mutable bool m_xfconfTried = false;
    mutable std::shared_ptr<XfconfConnection> m_xfconf;
};

class DesktopPictureFinder {
  public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // When the finder starts following the desktop's changes: as it is made, or at watch().
    enum class Watching { now, later };

    // `primaryMonitor` (the RandR output name) chooses Xfce's per-monitor setting, `screen` (device
    // pixels) the size of a Plasma wallpaper package; both are read on the GUI thread by the
    // caller.
    // Made on the GUI thread, where it watches the desktop.
    DesktopPictureFinder(std::shared_ptr<const DesktopSession> session, QString primaryMonitor,
                         QSize screen, Clock clock = std::chrono::steady_clock::now,
                         Watching watching = Watching::now);
    ~DesktopPictureFinder();
    DesktopPictureFinder(const DesktopPictureFinder&) = delete;
    DesktopPictureFinder& operator=(const DesktopPictureFinder&) = delete;

    // Starts following the desktop's changes, once; on the GUI thread. Until then an answer is
    // kept 2 s, as from a desktop that does not tell.
    void watch();

    // The path of the desktop picture when it is a readable image, else none.
    std::optional<QString> find() const;

    // The path a GSettings string value names: file:///a%20b.jpg or /a b.jpg, also quoted as the
    // gsettings tool prints them; none for an empty or unreadable value.
    static std::optional<QString> pathFromSetting(const QByteArray& value);

  private:
    // The desktops whose picture is looked up in their own settings.
    enum class Desktop { Gnome, Cinnamon, Mate, Xfce, Plasma, Other };

    // The picture, and whether the desktop's own setting named it.
    std::pair<std::optional<QString>, bool> lookUp() const;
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
    Desktop m_desktop;
    DesktopSession::Watched m_watched;  // what this desktop tells of
    bool m_watchStarted = false;        // on the GUI thread

    mutable std::mutex m_mutex;
    mutable std::optional<std::chrono::steady_clock::time_point> m_askedAt;
    mutable std::optional<QString> m_answer;
    // The answer stands until the desktop tells of a change.
    mutable bool m_kept = false;
    mutable std::atomic<bool> m_changed = false;
    // Last, so that it stops before the rest goes.
    std::shared_ptr<void> m_watch;
};

}  // namespace mirvo::app
