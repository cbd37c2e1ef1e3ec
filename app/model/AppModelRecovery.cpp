// The start-up warning about takes a crash cut off, which TakeRecovery completed.
#include "AppModel.h"
#include "app/model/library/SessionLibrary.h"

namespace mirvo::app {

void AppModel::reportRecoveredTakes(const std::vector<std::filesystem::path>& bundles) {
    if (bundles.empty()) return;
    QString message;
    if (bundles.size() == 1) {
        const std::optional<SessionItem> item = SessionLibrary::find(library(), bundles.front());
        const QString name =
            item ? item->name : QString::fromStdString(bundles.front().filename().string());
        message = QStringLiteral("Mirvo recovered a recording that was cut off: ") + name +
                  QStringLiteral(". Its last second may be missing.");
    } else {
        message = QStringLiteral(
                      "Mirvo recovered %1 recordings that were cut off; the last "
                      "second of each may be missing.")
                      .arg(bundles.size());
    }
    // The hot-key warning may already stand there; neither hides the other.
    if (m_errorMessage) message += QLatin1Char(' ') + *m_errorMessage;
    setErrorMessage(message);
}

}  // namespace mirvo::app
