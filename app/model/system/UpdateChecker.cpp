#include "app/model/system/UpdateChecker.h"

#include <QDateTime>
#include <QPointer>
#include <utility>

#include "app/model/system/VersionInfo.h"

namespace mirvo::app {

const QString UpdateChecker::kLastUpdateCheck = QStringLiteral("lastUpdateCheck");

UpdateChecker::UpdateChecker(Services services, std::function<const AppSettings&()> settings,
                             QObject* parent)
    : QObject(parent), m_services(services), m_settings(std::move(settings)) {}

QString UpdateChecker::appVersion() const {
    return m_services.updates.build().versionText();
}

void UpdateChecker::checkForUpdatesIfDue() {
    if (!m_settings().autoCheckUpdates) return;
    const auto stored = m_services.userDefaults.stringValue(kLastUpdateCheck);
    const QDateTime last = stored ? QDateTime::fromString(*stored, Qt::ISODateWithMs) : QDateTime();
    // A missing or unreadable date is the distant past: the check is due.
    if (!last.isValid() ||
        m_services.clock.date() - double(last.toMSecsSinceEpoch()) / 1000.0 > kUpdateCheckInterval)
        checkForUpdates(true);
}

void UpdateChecker::checkForUpdates(bool silent) {
    // Stored first, so that a check that fails also waits a week before the next one at launch.
    const QDateTime now =
        QDateTime::fromMSecsSinceEpoch(qint64(m_services.clock.date() * 1000.0), Qt::UTC);
    m_services.userDefaults.setString(kLastUpdateCheck, now.toString(Qt::ISODateWithMs));
    const QString running = m_services.updates.build().comparedVersion();
    m_services.updates.fetchVersionFile(
        [checker = QPointer<UpdateChecker>(this), running, silent](std::optional<QByteArray> body) {
            if (checker) checker->finishUpdateCheck(body, running, silent);
        });
}

void UpdateChecker::finishUpdateCheck(const std::optional<QByteArray>& body,
                                      const QString& runningVersion, bool silent) {
    const auto info = body ? decodeVersionInfo(*body) : std::nullopt;
    if (!info) {
        if (!silent) emit announced(QStringLiteral("Update check failed — try again later"));
        return;
    }
    const QString host = m_services.updates.build().webHost;
    if (const auto offer = updateOffer(*info, runningVersion, host)) {
        const int answer = m_services.alerts.runAlert(
            {QStringLiteral("Mirvo ") + offer->version + QStringLiteral(" is available"),
             QStringLiteral("You have ") + runningVersion +
                 QStringLiteral(". The download is available from ") + host + QLatin1Char('.'),
             {QStringLiteral("Download"), QStringLiteral("Later")}});
        if (answer == 0) m_services.updates.openUrl(offer->download);
        return;
    }
    if (!silent)
        emit announced(QStringLiteral("Mirvo ") + runningVersion +
                       QStringLiteral(" is up to date"));
}

}  // namespace mirvo::app
