// Handing the selected recording's export on from this computer: the share button and the
// actions of its menu.
#include <QFile>

#include "app/model/AppModel.h"

namespace mirvo::app {

void AppModel::setShowExport(bool show) {
    m_showExport = show;
    emit showExportChanged();
}

std::optional<std::filesystem::path> AppModel::selectedExport() const {
    const std::optional<SessionItem> item = selectedItem();
    if (!item || !item->hasRender) return std::nullopt;
    return defaultExportFile(item->url);
}

void AppModel::shareLastExport() {
    const std::optional<SessionItem> item = selectedItem();
    if (!item) return;
    if (!item->hasRender) {
        setToast(QStringLiteral("Export the video first"));
        setShowExport(true);
        return;
    }
    emit shareMenuRequested(QFile::decodeName(defaultExportFile(item->url).c_str()));
}

void AppModel::shareOpenWithDefaultApplication() {
    if (const auto file = selectedExport()) m_services.share->openWithDefaultApplication(*file);
}

void AppModel::shareEmail() {
    if (const auto file = selectedExport(); file && canEmail()) m_services.share->email(*file);
}

bool AppModel::canEmail() const {
    return m_services.share->canEmail();
}

void AppModel::reportShareFailure(const QString& description) {
    setToast(QStringLiteral("Sharing failed: ") + description);
}

void AppModel::revealSession(const SessionItem& item) {
    m_services.share->showInFolder(item.url);
}

}  // namespace mirvo::app
