#include "SystemDesktopShare.h"

#include <QByteArray>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <system_error>

namespace mirvo::app {

namespace {

const QString kFileManagerService = QStringLiteral("org.freedesktop.FileManager1");
const QString kFileManagerPath = QStringLiteral("/org/freedesktop/FileManager1");

}  // namespace

SystemDesktopShare::SystemDesktopShare() = default;

SystemDesktopShare::SystemDesktopShare(const QDBusConnection& bus)
    : m_bus(std::make_unique<QDBusConnection>(bus)) {}

SystemDesktopShare::~SystemDesktopShare() = default;

QDBusConnection& SystemDesktopShare::bus() {
    if (!m_bus) m_bus = std::make_unique<QDBusConnection>(QDBusConnection::sessionBus());
    return *m_bus;
}

QUrl SystemDesktopShare::fileUrl(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error) absolute = path;
    return QUrl::fromLocalFile(QFile::decodeName(absolute.lexically_normal().c_str()));
}

void SystemDesktopShare::showInFolder(const std::filesystem::path& file) {
    const QUrl url = fileUrl(file);
    const QUrl folder = url.adjusted(QUrl::RemoveFilename | QUrl::StripTrailingSlash);
    // Where the file is, said when the desktop shows it neither way.
    const QString failure = QStringLiteral("no file manager could show ") + url.toLocalFile();
    if (!bus().isConnected()) {
        open(folder, failure);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        kFileManagerService, kFileManagerPath, kFileManagerService, QStringLiteral("ShowItems"));
    // No start-up id: the file manager then raises its window by its own rules.
    call << QStringList{QString::fromLatin1(url.toEncoded())} << QString();
    // Asked without waiting: a file manager that first has to start must not freeze the window.
    auto* watcher =
        new QDBusPendingCallWatcher(bus().asyncCall(call, kShowItemsTimeoutMs), &m_pending);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &m_pending,
                     [this, folder, failure](QDBusPendingCallWatcher* answered) {
                         answered->deleteLater();
                         // No file manager on the bus, or one that refused: the folder at least.
                         if (answered->isError()) open(folder, failure);
                     });
}

void SystemDesktopShare::copyFile(const std::filesystem::path& file) {
    const QUrl url = fileUrl(file);
    auto* data = new QMimeData;
    data->setUrls({url});
    // File managers of the GNOME family paste files from this form only.
    data->setData(QStringLiteral("x-special/gnome-copied-files"), "copy\n" + url.toEncoded());
    QGuiApplication::clipboard()->setMimeData(data);
}

void SystemDesktopShare::openWithDefaultApplication(const std::filesystem::path& file) {
    const QUrl url = fileUrl(file);
    open(url, QStringLiteral("no application opened ") + url.toLocalFile());
}

bool SystemDesktopShare::canEmail() const {
    return !QStandardPaths::findExecutable(QString::fromLatin1(kMailer)).isEmpty();
}

void SystemDesktopShare::email(const std::filesystem::path& file) {
    const QString mailer = QString::fromLatin1(kMailer);
    const QString program = QStandardPaths::findExecutable(mailer);
    // The path goes as one argument, never through a shell; made absolute, it cannot read as an
    // option either.
    if (program.isEmpty() || !QProcess::startDetached(program, {QStringLiteral("--attach"),
                                                                fileUrl(file).toLocalFile()}))
        report(mailer + QStringLiteral(" could not be started"));
}

void SystemDesktopShare::open(const QUrl& url, const QString& failure) {
    if (!QDesktopServices::openUrl(url)) report(failure);
}

void SystemDesktopShare::report(const QString& description) const {
    if (m_report) m_report(description);
}

}  // namespace mirvo::app
