#pragma once
// The update check of the model: the weekly check at launch and the check on request, through the
// build's version file on its web host (UpdateCheck), with the date of the last check in the user
// defaults. What it finds is offered in an alert or said as `announced`. GUI thread only.
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "app/model/AppServices.h"
#include "app/model/settings/AppSettings.h"
#include "app/model/settings/UserDefaults.h"
#include "app/model/system/Clock.h"

namespace mirvo::app {

class UpdateChecker final : public QObject {
    Q_OBJECT

  public:
    // Seconds after the last check (of either kind) that the weekly check at launch is due.
    static constexpr double kUpdateCheckInterval = 604'800;
    // The user default holding the date (ISO 8601, UTC) that the last check started.
    static const QString kLastUpdateCheck;

    // The services the check uses; all outlive the part.
    struct Services {
        UpdateCheck& updates;
        UserDefaults& userDefaults;
        Clock& clock;
        AlertService& alerts;
    };
    // `settings` answers the settings now (whether the weekly check is on).
    UpdateChecker(Services services, std::function<const AppSettings&()> settings,
                  QObject* parent = nullptr);

    // The running version as the settings and About windows show it: "1.4.2 (57)".
    QString appVersion() const;
    // At launch: a silent check when the weekly check is on and the last one started more than
    // seven days ago (or never, or at a date that does not read).
    void checkForUpdatesIfDue();
    // Stores now as the last check and fetches the version file, returning at once. A newer
    // version is offered in an alert whose "Download" opens its address in the browser, for a
    // silent check too; when not silent, `announced` says that this version is up to date or that
    // the check failed.
    void checkForUpdates(bool silent);

  signals:
    // What a check on request found; the owner shows it as a toast.
    void announced(const QString& message);

  private:
    // The answer of an update check that compared with `runningVersion`; none: the fetch failed.
    void finishUpdateCheck(const std::optional<QByteArray>& body, const QString& runningVersion,
                           bool silent);

    Services m_services;
    std::function<const AppSettings&()> m_settings;
};

}  // namespace mirvo::app
