#pragma once
// One line of the selected recording's transcript in the Sound pane: its start time and a field
// that grows with the wrapped text. The field follows the model's line while it has no focus;
// Return or leaving the field stores what the user typed, trimmed, with the line's timing kept
// (an untouched or unchanged text stores nothing). An edit is stored only into the line it was
// made on: when the recording selected since, or the line's timing at the row's index, is no
// longer the one the field showed (transcribed again, another recording), the edit is dropped. GUI
// thread only; the model's parts outlive the row.
#include <QWidget>
#include <filesystem>
#include <optional>

#include "app/ui/timeline/CaptionEdits.h"
#include "core/SideMediaPlans.h"

class QLabel;
class QPlainTextEdit;

namespace mirvo::app {

class RecordingAnalyses;
class RecordingLibrary;
class TranscriptField;

class TranscriptRow final : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kSpacing = 8;
    static constexpr int kTimeWidth = 34;
    static constexpr int kTimeTopPadding = 3;

    TranscriptRow(RecordingAnalyses& analyses, const RecordingLibrary& recordings, int index,
                  const TranscriptSegment& segment, QWidget* parent = nullptr);

    int index() const { return m_index; }
    QPlainTextEdit* field() const;
    QLabel* time() const { return m_time; }
    // The model's line at the row's index changed (or was read again): shown unless the field
    // has focus, where the user's typing wins until it is stored.
    void follow(const TranscriptSegment& segment);
    // Stores the field's text into the transcript (see the class comment), then shows the line as
    // the model holds it.
    void commit();

  signals:
    // The field's height followed its text or width.
    void heightChanged();

  private:
    // Shows `segment` and remembers it, with the selected recording, as the line being edited.
    void showLine(const TranscriptSegment& segment);
    // What the field holds. The field's plain text turns a no-break space into a space: untouched,
    // it holds exactly the line it was given, so leaving it writes nothing.
    QString fieldText() const;

    RecordingAnalyses& m_analyses;
    const RecordingLibrary& m_recordings;
    int m_index;
    QLabel* m_time;
    TranscriptField* m_field;
    std::optional<std::filesystem::path> m_recording;
    captions::OpenCaption m_line;
    struct Shown {
        QString text;   // the line given to the field
        QString plain;  // the field's plain text right after
    } m_shown;
};

}  // namespace mirvo::app
