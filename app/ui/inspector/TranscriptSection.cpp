#include "app/ui/inspector/TranscriptSection.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "app/model/analyses/RecordingAnalyses.h"
#include "app/model/library/RecordingLibrary.h"
#include "app/ui/inspector/TranscriptRow.h"
#include "app/ui/kit/GlowButton.h"
#include "app/ui/kit/PaneForm.h"
#include "app/ui/kit/Theme.h"

namespace mirvo::app {

TranscriptSection::TranscriptSection(RecordingAnalyses& analyses, RecordingLibrary& recordings,
                                     QWidget* parent)
    : QWidget(parent), m_analyses(analyses), m_recordings(recordings) {
    setObjectName(QStringLiteral("transcriptSection"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* section = new PaneSection(QStringLiteral("Transcript"), this);
    outer->addWidget(section);

    m_list = new QScrollArea(section);
    m_list->setObjectName(QStringLiteral("transcriptList"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setWidgetResizable(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    theme::thinScrollBar(*m_list->verticalScrollBar());
    m_list->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(0, kListPadding, 0, kListPadding);
    m_column->setSpacing(kRowSpacing);
    m_column->addStretch(1);
    m_list->setWidget(content);
    // The scroll area fills what it holds; the rows sit on the section's card.
    content->setAutoFillBackground(false);
    section->addRow(m_list);

    auto* footer = new QWidget(section);
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(0, 0, 0, 0);
    footerRow->setSpacing(8);
    QLabel* note = theme::plainLabel(
        QStringLiteral("Fix a word and the caption changes with it; empty a line to drop its "
                       "caption. The AI reads the edited text too."),
        theme::captionFont(font()), theme::secondaryText(), footer);
    note->setObjectName(QStringLiteral("footnote"));
    note->setWordWrap(true);
    footerRow->addWidget(note, 1);
    auto* again = new GlowButton(QStringLiteral("Transcribe Again"), false, footer);
    again->setObjectName(QStringLiteral("transcribeAgain"));
    again->setAccessibleName(again->text());
    again->setFont(theme::pixelFont(again->font(), 11, QFont::DemiBold));
    footerRow->addWidget(again, 0, Qt::AlignVCenter);
    section->addRow(footer);
    connect(again, &QAbstractButton::clicked, this, [this] { m_analyses.retranscribe(); });

    connect(&m_analyses, &RecordingAnalyses::transcriptVersionChanged, this,
            &TranscriptSection::showTranscript);
    connect(&m_recordings, &RecordingLibrary::selectionChanged, this,
            &TranscriptSection::showTranscript);
    showTranscript();
}

void TranscriptSection::showTranscript() {
    // A copy: a row's commit below may store a new transcript, which replaces the model's.
    const std::vector<TranscriptSegment> lines = m_analyses.currentTranscript();
    // Hidden first, so that a row losing its focus with the section stores (or drops) its edit
    // while the row still exists.
    setVisible(!lines.empty());
    while (m_rows.size() > lines.size()) {
        TranscriptRow* gone = m_rows.back();
        m_rows.pop_back();
        gone->hide();
        delete gone;
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i < m_rows.size()) {
            m_rows[i]->follow(lines[i]);
            continue;
        }
        auto* row = new TranscriptRow(m_analyses, m_recordings, int(i), lines[i], m_list->widget());
        connect(row, &TranscriptRow::heightChanged, this, &TranscriptSection::fitList);
        m_column->insertWidget(int(i), row);
        m_rows.push_back(row);
    }
    fitList();
}

void TranscriptSection::fitList() {
    int height = 2 * kListPadding;
    for (const TranscriptRow* row : m_rows) height += row->sizeHint().height();
    if (!m_rows.empty()) height += kRowSpacing * int(m_rows.size() - 1);
    if (int(m_rows.size()) >= kCappedLines) height = std::min(height, kCappedHeight);
    m_list->setFixedHeight(height);
}

}  // namespace mirvo::app
