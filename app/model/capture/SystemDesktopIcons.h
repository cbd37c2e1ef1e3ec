#pragma once
// The desktop icons of this session, switched through the setting of whichever program draws
// them: the GNOME Shell desktop-icons extension (gnome-extensions), Nemo on Cinnamon and Caja on
// MATE (gsettings), xfdesktop on Xfce (xfconf-query). The desktop is the first one that
// XDG_CURRENT_DESKTOP names whose drawing process runs for this user; KDE Plasma, LXQt and bare
// window managers have none. Tools run by argv with a time limit and are never killed; no process
// is restarted. The value a hide replaces is kept in the user defaults, per desktop, until a show
// puts it back. GUI thread.
#include <QString>
#include <chrono>
#include <memory>
#include <optional>

#include "app/model/capture/DesktopIcons.h"

namespace mirvo::app {

class UserDefaults;

class SystemDesktopIcons final : public DesktopIcons {
  public:
    struct Options {
        // XDG_CURRENT_DESKTOP: desktop names separated by colons.
        QString currentDesktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP");
        // A folder laid out as /proc: one numbered folder per process with its "comm" file.
        QString processes = QStringLiteral("/proc");
        // For each tool, from its start to its exit.
        std::chrono::milliseconds timeout = std::chrono::seconds(2);
    };
    struct Backend;

    // This session's desktop, with the value a hide replaces kept in the user's defaults.
    SystemDesktopIcons();
    // Null defaults: the user's.
    explicit SystemDesktopIcons(Options options, std::unique_ptr<UserDefaults> store = nullptr);
    ~SystemDesktopIcons() override;
    SystemDesktopIcons(const SystemDesktopIcons&) = delete;
    SystemDesktopIcons& operator=(const SystemDesktopIcons&) = delete;

    // Looks for the desktop's program anew on each call.
    bool available() const override;
    bool hidden() const override;
    void setHidden(bool hide) override;

  private:
    // The desktop's backend, chosen on first use and kept until available() looks again.
    const Backend* backend() const;
    std::optional<QString> value(const Backend& backend) const;
    bool write(const Backend& backend, const QString& value) const;
    bool runs(const QString& process) const;

    Options m_options;
    std::unique_ptr<UserDefaults> m_store;
    mutable std::optional<const Backend*> m_backend;
};

}  // namespace mirvo::app
