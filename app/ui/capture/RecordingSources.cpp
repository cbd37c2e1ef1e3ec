#include "app/ui/capture/RecordingSources.h"

#include "app/model/settings/SettingsStore.h"

namespace mirvo::app {

QString recordingSourceHelp(const RecordingSource& source) {
    return QStringLiteral("Record the ") + QString::fromLatin1(source.label).toLower() +
           QStringLiteral(" with your next recording");
}

void flipRecordingSource(SettingsStore& settings, const RecordingSource& source) {
    AppSettings next = settings.settings();
    next.*source.setting = !(next.*source.setting);
    settings.setSettings(std::move(next));
}

}  // namespace mirvo::app
