#include "app/ui/timeline/TimelineSources.h"

#include "app/model/AppModel.h"

namespace mirvo::app {

LiveTimelineEngine::LiveTimelineEngine(LivePreviewEngine& engine) : m_engine(engine) {
    const auto tell = [this](TimelineChange change) { return [this, change] { changed(change); }; };
    // The curve has no signal of its own: it is replaced with every plan, which changes the
    // preview's duration or the timeline's.
    QObject::connect(&engine, &LivePreviewEngine::timelineDurationChanged, &m_connections,
                     tell(TimelineChange::axis));
    QObject::connect(&engine, &LivePreviewEngine::durationChanged, &m_connections,
                     tell(TimelineChange::axis));
    QObject::connect(&engine, &LivePreviewEngine::tOutChanged, &m_connections,
                     tell(TimelineChange::playhead));
    QObject::connect(&engine, &LivePreviewEngine::zoomBarsChanged, &m_connections,
                     tell(TimelineChange::zoomBars));
    QObject::connect(&engine, &LivePreviewEngine::cutsChanged, &m_connections,
                     tell(TimelineChange::cuts));
    QObject::connect(&engine, &LivePreviewEngine::waveformChanged, &m_connections,
                     tell(TimelineChange::waveform));
    QObject::connect(&engine, &LivePreviewEngine::thumbnailsChanged, &m_connections,
                     tell(TimelineChange::thumbnails));
}

const RemapCurve* LiveTimelineEngine::timelineRemap() const {
    const auto& remap = m_engine.timelineRemap();
    return remap ? &*remap : nullptr;
}

LiveTimelineModel::LiveTimelineModel(AppModel& model) : m_model(model) {
    const auto tell = [this](TimelineChange change) { return [this, change] { changed(change); }; };
    QObject::connect(&model.editSession(), &EditSession::trimStartChanged, &m_connections,
                     tell(TimelineChange::trim));
    QObject::connect(&model.editSession(), &EditSession::trimEndChanged, &m_connections,
                     tell(TimelineChange::trim));
    // The recording's duration comes with the selection and the library's items.
    QObject::connect(&model.recordings(), &RecordingLibrary::selectionChanged, &m_connections,
                     tell(TimelineChange::trim));
    QObject::connect(&model.recordings(), &RecordingLibrary::itemsChanged, &m_connections,
                     tell(TimelineChange::trim));
    QObject::connect(&model.editSession(), &EditSession::deletedZoomsChanged, &m_connections,
                     tell(TimelineChange::zoomEdits));
    QObject::connect(&model.editSession(), &EditSession::focusMomentsChanged, &m_connections,
                     tell(TimelineChange::zoomEdits));
    QObject::connect(&model.editSession(), &EditSession::musicNameChanged, &m_connections,
                     tell(TimelineChange::music));
    QObject::connect(&model.analyses(), &RecordingAnalyses::transcriptVersionChanged,
                     &m_connections, tell(TimelineChange::transcript));
    // Each recording has its own captions; selecting another raises no transcript version.
    QObject::connect(&model.recordings(), &RecordingLibrary::selectionChanged, &m_connections,
                     tell(TimelineChange::transcript));
}

double LiveTimelineModel::duration() const {
    const auto item = m_model.recordings().selectedItem();
    return item ? item->duration : 0;
}
double LiveTimelineModel::trimStart() const {
    return m_model.editSession().edit().trimStart;
}
double LiveTimelineModel::trimEnd() const {
    return m_model.editSession().edit().trimEnd;
}
void LiveTimelineModel::setTrimStart(double value) {
    m_model.editSession().setTrimStart(value);
}
void LiveTimelineModel::setTrimEnd(double value) {
    m_model.editSession().setTrimEnd(value);
}
void LiveTimelineModel::addZoom(double atSource) {
    m_model.addZoom(atSource);
}
void LiveTimelineModel::moveZoom(double id, double toSource) {
    m_model.editSession().moveZoom(id, toSource);
}
void LiveTimelineModel::resizeZoom(double id, double hold) {
    m_model.editSession().resizeZoom(id, hold);
}
void LiveTimelineModel::toggleZoom(const FocusMoment& moment) {
    m_model.editSession().toggleZoom(moment);
}
void LiveTimelineModel::setZoomLevel(double id, double level) {
    m_model.editSession().setZoomLevel(id, level);
}
void LiveTimelineModel::resetZoom(double id) {
    m_model.editSession().resetZoom(id);
}
void LiveTimelineModel::deleteZoom(double id) {
    m_model.editSession().deleteZoom(id);
}
const std::set<double>& LiveTimelineModel::deletedZooms() const {
    return m_model.editSession().edit().deletedZooms;
}
void LiveTimelineModel::setDeletedZooms(std::set<double> value) {
    m_model.editSession().setDeletedZooms(std::move(value));
}
const std::vector<FocusMoment>& LiveTimelineModel::focusMoments() const {
    return m_model.editSession().focusMoments();
}
std::optional<QString> LiveTimelineModel::musicName() const {
    return m_model.editSession().musicName();
}
const std::vector<TranscriptSegment>& LiveTimelineModel::currentTranscript() const {
    return m_model.analyses().currentTranscript();
}
int LiveTimelineModel::transcriptVersion() const {
    return m_model.analyses().transcriptVersion();
}
void LiveTimelineModel::updateTranscript(std::vector<TranscriptSegment> segments) {
    m_model.analyses().updateTranscript(std::move(segments));
}

}  // namespace mirvo::app
