#pragma once
// The selected recording's layout in the detail column, in a vertical scroll area: the live
// preview sized so that preview and timeline fit the column, the edit timeline, the GIF export's
// progress and the model's error message. It reports its content's height to the model, which
// fits the main window to it. GUI thread only; the engine outlives it.
#include <QWidget>
#include <memory>
#include <vector>

#include "app/model/settings/AppSettings.h"
#include "core/SideMediaPlans.h"

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace mirvo::app {

class AppModel;
class LivePreviewEngine;
class EditTimeline;
class LivePreviewPane;
class TimelineEngine;
class TimelineModel;

class SessionLayout final : public QWidget {
    Q_OBJECT

  public:
    static constexpr double kNarrowTimeline = 226;
    static constexpr double kCaptionedTimeline = 256;  // with the words lane
    static constexpr int kMaxWidth = 1160;

    SessionLayout(AppModel& model, LivePreviewEngine& engine, QWidget* parent = nullptr);
    ~SessionLayout() override;

    // The timeline's height budget: taller when some segment has text beyond blanks and tabs.
    static double timelineHeight(const std::vector<TranscriptSegment>& transcript);
    // The preview's greatest height for the height the column offers: never under 240, never
    // over 600 for a vertical canvas and 520 for the others.
    static double previewHeight(double offered, double timelineHeight, AppSettings::Aspect aspect);

    LivePreviewPane* preview() const { return m_preview; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void showPreview();
    void showPhase();
    void showError();
    void reportHeight();

    AppModel& m_model;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_content = nullptr;
    LivePreviewPane* m_preview = nullptr;
    std::unique_ptr<TimelineEngine> m_timelineEngine;
    std::unique_ptr<TimelineModel> m_timelineModel;
    EditTimeline* m_editTimeline = nullptr;
    QWidget* m_gifProgress = nullptr;
    QLabel* m_error = nullptr;
    int m_reported = -1;
};

}  // namespace mirvo::app
