#pragma once
// The Sound pane's "Transcript" section: one editable row per line of the selected recording's
// transcript, in a list that shows up to six lines whole and scrolls from seven on, and
// "Transcribe Again". Nothing at all shows while the transcript has no lines (none selected, no
// narration, being transcribed again). Rows belong to indices: a row keeps its field and focus
// while a line stays at its index. GUI thread only; the model's parts outlive the section.
#include <QWidget>
#include <vector>

class QScrollArea;
class QVBoxLayout;

namespace mirvo::app {

class GlowButton;
class RecordingAnalyses;
class RecordingLibrary;
class TranscriptRow;

class TranscriptSection final : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kRowSpacing = 6;
    static constexpr int kListPadding = 2;  // above the first row and below the last
    // From this many lines on, the list stops growing at kCappedHeight and scrolls.
    static constexpr int kCappedLines = 7;
    static constexpr int kCappedHeight = 260;

    TranscriptSection(RecordingAnalyses& analyses, RecordingLibrary& recordings,
                      QWidget* parent = nullptr);

    const std::vector<TranscriptRow*>& rows() const { return m_rows; }
    QScrollArea* list() const { return m_list; }

  private:
    // Rows for the model's lines now: new rows for new indices, the rest follow their line.
    void showTranscript();
    // The list as tall as its rows, capped for a long transcript.
    void fitList();

    RecordingAnalyses& m_analyses;
    RecordingLibrary& m_recordings;
    QScrollArea* m_list;
    QVBoxLayout* m_column;
    std::vector<TranscriptRow*> m_rows;
};

}  // namespace mirvo::app
