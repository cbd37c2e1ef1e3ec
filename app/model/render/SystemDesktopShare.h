#pragma once
// The desktop's own ways of handing a file on, by freedesktop conventions: the file manager's
// D-Bus interface (else the folder opened as a URL), the clipboard as a file list that file
// managers paste, the default application of the file's type, and the mail client through
// `xdg-email`. GUI thread only, under a QGuiApplication (the clipboard is its).
#include <QObject>
#include <QString>
#include <QUrl>
#include <filesystem>
#include <functional>
#include <memory>

#include "app/model/render/DesktopShare.h"

class QDBusConnection;

namespace mirvo::app {

class SystemDesktopShare final : public DesktopShare {
  public:
    // How long the file manager may take to answer, starting itself included, before the folder
    // is opened instead.
    static constexpr int kShowItemsTimeoutMs = 10'000;
    // The mail client's helper, looked up on PATH at each use.
    static constexpr char kMailer[] = "xdg-email";

    // A description of what the desktop did not take, e.g. "xdg-email could not be started".
    using ReportFailure = std::function<void(const QString& description)>;

    // Asks the file manager on the session bus, connected at the first question rather than with
    // the window.
    SystemDesktopShare();
    // Asks the file manager on `bus`.
    explicit SystemDesktopShare(const QDBusConnection& bus);
    ~SystemDesktopShare() override;
    SystemDesktopShare(const SystemDesktopShare&) = delete;
    SystemDesktopShare& operator=(const SystemDesktopShare&) = delete;

    // Where failures go; without one they are dropped.
    void setReportFailure(ReportFailure report) { m_report = std::move(report); }

    void showInFolder(const std::filesystem::path& file) override;
    void copyFile(const std::filesystem::path& file) override;
    void openWithDefaultApplication(const std::filesystem::path& file) override;
    bool canEmail() const override;
    void email(const std::filesystem::path& file) override;

    // The file URL of `path` made absolute, as the clipboard and the file manager take it.
    static QUrl fileUrl(const std::filesystem::path& path);

  private:
    // Hands `url` to the desktop; `failure` is reported when nothing takes it.
    void open(const QUrl& url, const QString& failure);
    void report(const QString& description) const;

    std::unique_ptr<QDBusConnection> m_bus;  // null until the session bus is first needed

    QDBusConnection& bus();
    ReportFailure m_report;
    // Parent of the file manager's calls awaiting their answer: an answer that comes after this
    // object is gone goes with it.
    QObject m_pending;
};

}  // namespace mirvo::app
