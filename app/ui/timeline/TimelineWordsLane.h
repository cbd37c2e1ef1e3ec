#pragma once
// The edit timeline's words lane: the captions that have text as chips at their
// span, and the caption editor that a click on a chip opens. An edit is stored
// only on the caption it was opened on: when the transcript changed meanwhile
// (transcribed again), nothing is stored. A drag of 6 points scrubs the
// playhead. GUI thread only.
#include <QPointer>
#include <optional>
#include <vector>

#include "app/ui/kit/RoundedSlices.h"
#include "app/ui/timeline/CaptionEdits.h"
#include "app/ui/timeline/TimelineLane.h"

namespace mirvo::app {

class CaptionEditor;

class WordsLane final : public TimelineLane {
  public:
    static constexpr double kPadding = 3;  // above and below the chips
    static constexpr double kTextPadding = 5;

    explicit WordsLane(TimelineHost& host);
    ~WordsLane() override;

    TimelineChanges dependsOn() const override;
    // Only while a caption has visible text.
    bool shown() const override;
    void paintStatic(QPainter& painter, const QRectF& lane) override;

    bool mousePress(QMouseEvent& event, const QRectF& lane) override;
    bool mouseMove(QMouseEvent& event, const QRectF& lane) override;
    bool mouseRelease(QMouseEvent& event, const QRectF& lane) override;
    QString toolTip(const QPointF& pos, const QRectF& lane) const override;

    // The open editor, none while closed.
    CaptionEditor* editor() const;
    // The transcript index of the caption being edited.
    std::optional<int> editingWord() const;

  private:
    std::vector<captions::Chip> chips(double width) const;
    QRectF chipRect(const captions::Chip& chip, const QRectF& lane) const;
    std::optional<captions::Chip> chipAt(const QPointF& pos, const QRectF& lane) const;
    void openEditor(int index, const QRectF& chip);
    // Stores `draft` as the opened caption's text when that caption is still
    // there.
    void commitWord(const QString& draft);

    struct Press {
        QPointF start;  // lane coordinates
        std::optional<captions::Chip> chip;
        bool scrubbing = false;
    };
    std::optional<Press> m_press;
    std::optional<captions::OpenCaption> m_open;
    QPointer<CaptionEditor> m_editor;
    RoundedSlices m_chip;
};

}  // namespace mirvo::app
