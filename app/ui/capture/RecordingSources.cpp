#include "app/ui/capture/RecordingSources.h"

#include "app/model/AppModel.h"

namespace mirvo::app {

QString recordingSourceHelp(const RecordingSource& source) {
    return QStringLiteral("Record the ") + QString::fromLatin1(source.label).toLower() +
           QStringLiteral(" with your next recording");
}

void flipRecordingSource(AppModel& model, const RecordingSource& source) {
    AppSettings settings = model.settingsStore().settings();
    settings.*source.setting = !(settings.*source.setting);
    model.settingsStore().setSettings(std::move(settings));
}

}  // namespace mirvo::app
