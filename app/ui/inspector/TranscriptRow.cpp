#include "app/ui/inspector/TranscriptRow.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <cmath>
#include <functional>
#include <utility>

#include "app/model/analyses/RecordingAnalyses.h"
#include "app/model/library/RecordingLibrary.h"
#include "app/ui/inspector/MusicTrimBar.h"
#include "app/ui/kit/Theme.h"
#include "render/Fonts.h"

namespace mirvo::app {

// A borderless field whose height is that of its wrapped text: a line that needs three lines of
// the column shows three, never a scroll bar of its own. Return stores instead of breaking the
// line: a caption is one line of text.
class TranscriptField final : public QPlainTextEdit {
  public:
    std::function<void()> submitted;
    std::function<void()> left;
    std::function<void()> resized;

    explicit TranscriptField(QWidget* parent) : QPlainTextEdit(parent) {
        setFrameShape(QFrame::NoFrame);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setLineWrapMode(QPlainTextEdit::WidgetWidth);
        setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        setTabChangesFocus(true);
        setBackgroundVisible(false);
        viewport()->setAutoFillBackground(false);
        setAutoFillBackground(false);
        document()->setDocumentMargin(0);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The layout's own signal: the document says it changed before the lines are wrapped
        // anew.
        connect(document()->documentLayout(), &QAbstractTextDocumentLayout::update, this,
                [this] { fit(); });
        fit();
    }

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            event->accept();
            if (submitted) submitted();
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
    }

    void focusOutEvent(QFocusEvent* event) override {
        QPlainTextEdit::focusOutEvent(event);
        // A context menu or another window taking the keyboard leaves the field the one the user
        // returns to: nothing is finished yet.
        if (event->reason() == Qt::PopupFocusReason ||
            event->reason() == Qt::ActiveWindowFocusReason)
            return;
        if (left) left();
    }

    void resizeEvent(QResizeEvent* event) override {
        QPlainTextEdit::resizeEvent(event);
        fit();  // a new width wraps the text anew
    }

  private:
    void fit() {
        qreal text = 0;
        for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
            text += blockBoundingRect(block).height();
        const QMargins margins = contentsMargins();
        // The editor counts its last line as shown only with a pixel to spare below it; without
        // that pixel it could scroll by a line and hide the first.
        const int height = int(std::ceil(text + 2 * document()->documentMargin())) + 1 +
                           margins.top() + margins.bottom();
        if (height == this->height() && minimumHeight() == maximumHeight()) return;
        setFixedHeight(height);
        if (resized) resized();
    }
};

TranscriptRow::TranscriptRow(RecordingAnalyses& analyses, const RecordingLibrary& recordings,
                             int index, const TranscriptSegment& segment, QWidget* parent)
    : QWidget(parent), m_analyses(analyses), m_recordings(recordings), m_index(index) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kSpacing);

    QFont timeFont = theme::captionFont(font());
    timeFont.setFamilies(Fonts::families(Fonts::Design::monospaced));
    m_time = theme::plainLabel(QString(), timeFont, theme::tertiaryText(), this);
    m_time->setObjectName(QStringLiteral("transcriptTime"));
    m_time->setFixedWidth(kTimeWidth);
    m_time->setContentsMargins(0, kTimeTopPadding, 0, 0);
    m_time->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    row->addWidget(m_time, 0, Qt::AlignTop);

    m_field = new TranscriptField(this);
    m_field->setObjectName(QStringLiteral("transcriptText"));
    m_field->setFont(theme::pixelFont(font(), 13, QFont::Normal));
    QPalette palette = m_field->palette();
    palette.setColor(QPalette::Text, Qt::white);
    palette.setColor(QPalette::Base, Qt::transparent);
    m_field->setPalette(palette);
    m_field->submitted = [this] { commit(); };
    m_field->left = [this] { commit(); };
    m_field->resized = [this] { emit heightChanged(); };
    row->addWidget(m_field, 1, Qt::AlignTop);

    showLine(segment);
}

QPlainTextEdit* TranscriptRow::field() const {
    return m_field;
}

void TranscriptRow::follow(const TranscriptSegment& segment) {
    if (!m_field->hasFocus()) showLine(segment);
}

void TranscriptRow::showLine(const TranscriptSegment& segment) {
    m_time->setText(MusicTrimBar::stamp(segment.start));
    m_time->setAccessibleName(m_time->text());
    const QString text = QString::fromStdString(segment.text);
    if (fieldText() != text) {
        m_field->setPlainText(text);
        m_shown = {text, m_field->toPlainText()};
    }
    m_field->document()->setModified(false);
    m_field->setAccessibleName(QStringLiteral("Transcript line at ") + m_time->text());
    m_recording = m_recordings.selected();
    m_line = {m_index, segment.start, segment.end};
}

QString TranscriptRow::fieldText() const {
    const QString plain = m_field->toPlainText();
    return plain == m_shown.plain ? m_shown.text : plain;
}

void TranscriptRow::commit() {
    const QString typed = fieldText();
    // A field the user has not typed in stores nothing: its text may be one the model replaced
    // meanwhile (a caption corrected on the timeline), which it must not bring back.
    if (m_field->document()->isModified() && m_recordings.selected() == m_recording) {
        if (auto edited = captions::committed(m_analyses.currentTranscript(), m_line, typed))
            m_analyses.updateTranscript(std::move(*edited));
    }
    // Whatever was stored or dropped, the field now shows the line as the model holds it: the
    // trimmed text, or after a dropped edit the line that is there now.
    const std::vector<TranscriptSegment>& lines = m_analyses.currentTranscript();
    if (std::size_t(m_index) < lines.size()) showLine(lines[std::size_t(m_index)]);
}

}  // namespace mirvo::app
