#include "app/ui/timeline/TimelineWordsLane.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "app/ui/kit/Theme.h"
#include "app/ui/timeline/CaptionEditor.h"
#include "app/ui/timeline/TimelineGeometry.h"

namespace mirvo::app {

namespace {

constexpr double kChipCorner = 5;
constexpr double kEditorGap = 4;  // between the chip and the editor below it

QColor teal(double opacity) {
    QColor color = theme::glowTeal();
    color.setAlphaF(float(opacity));
    return color;
}

QFont chipFont() {
    return theme::pixelFont(QApplication::font(), 9.5, QFont::Medium);
}

}  // namespace

WordsLane::WordsLane(TimelineHost& host)
    : TimelineLane(host),
      m_chip({.height = timeline::kWordsHeight - 2 * kPadding,
              .corner = kChipCorner,
              .fill = std::pair{teal(0.22), teal(0.22)},
              .border = teal(0.45)}) {}

WordsLane::~WordsLane() {
    if (m_editor) {
        // Closing now would store nothing anyway; the pop-up must not outlive the
        // lane's owner.
        QObject::disconnect(m_editor, nullptr, nullptr, nullptr);
        delete m_editor;
    }
}

TimelineChanges WordsLane::dependsOn() const {
    return TimelineChange::transcript;
}

bool WordsLane::shown() const {
    const auto& transcript = model().currentTranscript();
    return std::any_of(transcript.begin(), transcript.end(),
                       [](const TranscriptSegment& s) { return !captions::isBlank(s.text); });
}

CaptionEditor* WordsLane::editor() const {
    return m_editor;
}

std::optional<int> WordsLane::editingWord() const {
    if (!m_open) return std::nullopt;
    return m_open->index;
}

std::vector<captions::Chip> WordsLane::chips(double width) const {
    const double duration = engine().timelineDuration();
    const RemapCurve* remap = engine().timelineRemap();
    return captions::chips(model().currentTranscript(), [&](double source) {
        return timeline::x(timeline::toTimeline(source, remap), duration, width);
    });
}

QRectF WordsLane::chipRect(const captions::Chip& chip, const QRectF& lane) const {
    return {lane.left() + chip.x, lane.top() + kPadding, chip.width, lane.height() - 2 * kPadding};
}

std::optional<captions::Chip> WordsLane::chipAt(const QPointF& pos, const QRectF& lane) const {
    const auto placed = chips(lane.width());
    // The last drawn lies on top.
    for (auto it = placed.rbegin(); it != placed.rend(); ++it)
        if (chipRect(*it, lane).contains(pos)) return *it;
    return std::nullopt;
}

void WordsLane::paintStatic(QPainter& painter, const QRectF& lane) {
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const auto& transcript = model().currentTranscript();
    const QFont font = chipFont();
    const QFontMetricsF metrics(font);
    // Room narrower than an ellipsis shows no text, and most chips of a long recording are that
    // narrow: they skip shaping their caption only to elide all of it.
    const double ellipsis = metrics.horizontalAdvance(QChar(0x2026));
    painter.setFont(font);
    painter.setPen(theme::white(0.92));
    for (const captions::Chip& chip : chips(lane.width())) {
        const QRectF r = chipRect(chip, lane);
        m_chip.draw(painter, r, ratio);
        const QRectF text = r.adjusted(kTextPadding, 0, -kTextPadding, 0);
        if (text.width() <= 0 || text.width() < ellipsis) continue;
        const QString line =
            QString::fromStdString(transcript[std::size_t(chip.index)].text).simplified();
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(line, Qt::ElideRight, text.width()));
    }
}

bool WordsLane::mousePress(QMouseEvent& event, const QRectF& lane) {
    m_press = Press{event.position() - lane.topLeft(), chipAt(event.position(), lane)};
    return true;
}

bool WordsLane::mouseMove(QMouseEvent& event, const QRectF& lane) {
    if (!m_press) return false;
    const QPointF local = event.position() - lane.topLeft();
    const QPointF moved = local - m_press->start;
    if (std::hypot(moved.x(), moved.y()) >= 6) m_press->scrubbing = true;
    if (m_press->scrubbing) host().scrub(local.x(), lane.width());
    return true;
}

bool WordsLane::mouseRelease(QMouseEvent&, const QRectF& lane) {
    if (!m_press) return false;
    const Press press = *std::exchange(m_press, std::nullopt);
    if (!press.scrubbing && press.chip) openEditor(press.chip->index, chipRect(*press.chip, lane));
    return true;
}

QString WordsLane::toolTip(const QPointF& pos, const QRectF& lane) const {
    const auto chip = chipAt(pos, lane);
    if (!chip) return {};
    return captions::tooltip(model().currentTranscript()[std::size_t(chip->index)].text);
}

void WordsLane::openEditor(int index, const QRectF& chip) {
    if (m_editor) {
        // Switching captions: the open edit is dropped, as a click outside would
        // drop it.
        QObject::disconnect(m_editor, nullptr, nullptr, nullptr);
        m_editor->close();
    }
    const auto& transcript = model().currentTranscript();
    if (index < 0 || std::size_t(index) >= transcript.size()) return;
    m_open = captions::opened(transcript, index);
    const TranscriptSegment& segment = transcript[std::size_t(index)];
    QWidget& timeline = host().widget();
    auto* editor = new CaptionEditor(captions::editorHeader(segment),
                                     QString::fromStdString(segment.text), &timeline);
    m_editor = editor;
    QObject::connect(editor, &CaptionEditor::saved, editor,
                     [this](const QString& draft) { commitWord(draft); });
    QObject::connect(editor, &CaptionEditor::removed, editor, [this] { commitWord(QString()); });
    QObject::connect(editor, &CaptionEditor::dismissed, editor, [this] { m_open.reset(); });
    editor->move(timeline.mapToGlobal(chip.bottomLeft() + QPointF(0, kEditorGap)).toPoint());
    editor->show();
    editor->setFocus();
}

void WordsLane::commitWord(const QString& draft) {
    if (!m_open) return;
    const captions::OpenCaption open = *std::exchange(m_open, std::nullopt);
    auto updated = captions::committed(model().currentTranscript(), open, draft);
    if (!updated) return;
    // A failed write keeps the edit; the model says so.
    model().updateTranscript(std::move(*updated));
}

}  // namespace mirvo::app
