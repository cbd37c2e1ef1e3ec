#pragma once
// One screenshot editor without its widgets: the picture and its display copy, the document with
// its undo and redo stacks, the tool, colour and weight for new marks, the gestures' drafts, the
// selection, the pending text mark and the look; the commands and canvas gestures that change
// them; and the preview (whole, or the part in view) and full-resolution pictures. GUI thread
// only; every change says changed(). The frame of the part in view is made on the work pool.
#include <QImage>
#include <QObject>
#include <QString>
#include <QUuid>
#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "app/model/system/QueuedResults.h"
#include "app/screenshot/Annotation.h"
#include "app/screenshot/AnnotationRenderer.h"
#include "app/screenshot/CanvasMap.h"
#include "app/screenshot/EditorTool.h"
#include "app/screenshot/ShotComposer.h"
#include "app/screenshot/ShotDocument.h"

namespace mirvo::app {

// Which part of a grabbed mark a select drag moves.
enum class DragEnd { whole, start, end };

struct ShotEditorState {
    struct DragOrigin {
        Annotation mark;  // the grabbed mark as it was at the press
        DragEnd end = DragEnd::whole;
    };

    ShotDocument doc;
    std::vector<ShotDocument> undoStack;  // most recent last; unbounded
    std::vector<ShotDocument> redoStack;
    EditorTool tool = EditorTool::draw(Annotation::Kind::arrow);
    QString colorHex;  // for new marks
    double strokeWidth = 1.0;
    std::optional<Annotation> draft;  // the mark a drawing drag is making
    std::optional<QRectF> cropDraft;  // the crop being dragged, picture pixels
    std::optional<QUuid> selectedID;
    std::optional<DragOrigin> dragOrigin;
    std::optional<Annotation> pendingText;  // a placed text mark waiting for its text
    QString textInput;
    std::optional<QString> savedNote;  // "Copied", "Saved"
    ShotStyle style;
    QString presetID = QStringLiteral("match");
};

class ShotEditor final : public QObject {
    Q_OBJECT

  public:
    // The thickness choices for new marks: (value, label).
    struct Thickness {
        double value;
        const char* label;
    };
    static constexpr std::array<Thickness, 3> kThicknesses = {
        {{0.6, "Thin"}, {1.0, "Regular"}, {1.6, "Bold"}}};

    // `base` holds `scale` pixels per point; `style` is the look it opens with.
    ShotEditor(QImage base, double scale, ShotStyle style, QObject* parent = nullptr);
    ~ShotEditor() override;

    const QImage& base() const { return m_base; }
    double scale() const { return m_scale; }
    const QImage& displayBase() const { return m_display.image; }
    double displayFactor() const { return m_display.factor; }
    const ShotEditorState& state() const { return m_state; }
    // The document's crop, or the whole picture.
    QRectF currentCrop() const;
    // The canvas geometry for a canvas of `canvas` points showing the preview as `view` says.
    CanvasMap canvasMap(const QSizeF& canvas, const CanvasView& view = {}) const;
    // The selected mark, when the selection names one of the document.
    const Annotation* selectedMark() const;

    // Commands. Each that changes the document first records an undo step; one with nothing to
    // act on records nothing. A command given while the mouse is down first ends the drag as its
    // release would (escape drops it instead); the rest of that drag does nothing.
    void selectTool(const EditorTool& tool);  // any tool but select drops the selection
    void undo();
    void redo();
    void deleteSelection();
    void uncrop();
    // Drops, in this order and only the first that applies: the drag under way (with what it
    // drafted or moved), the pending text, the selection, a tool other than select; with none
    // left, asks to close (closeRequested).
    void escape();
    // Applies `change` to the selected mark as one undo step, when it changes anything.
    void restyleSelection(const std::function<void(Annotation&)>& change);
    // The colour and weight of new marks; a real change also restyles the selected mark.
    void setColor(const QString& hex);
    void setStrokeWidth(double width);
    // The look; no undo step, the marks stay.
    void chooseLook(const ShotStyle& style, const QString& presetID);

    // The canvas drag: press and current points in canvas points, on the canvas that `map`
    // describes. A click is a drag of length 0; the press itself is the first change.
    void dragChanged(QPointF press, QPointF now, const CanvasMap& map);
    void dragEnded(QPointF press, QPointF now, const CanvasMap& map);

    // The text-entry row.
    void setTextInput(const QString& text);
    // The pending mark with the typed text becomes a mark (not when nothing was typed); the row
    // closes either way.
    void commitText();
    void cancelText();

    // What copy and save confirm; stays until the next one.
    void setSavedNote(const QString& note);

    // The picture the canvas shows: the display copy with the marks (and the draft) drawn at the
    // output's line widths, cut to the crop and framed with the output's border, all scaled to
    // the copy. Made again only when the document, the draft or the look changed.
    QImage preview();
    // What drawing the preview stretched into `placed` (smoothly) would put into the pixels
    // `part`: the part of it the canvas shows, made from the visible part of the picture alone,
    // so that it costs what the canvas shows rather than what the picture holds. Made again only
    // when the document, the draft, the look or the part changed; null when the marks cannot be
    // drawn. The look's frame comes from the work pool, the newest look asked for winning: until
    // it has come (previewChanged), the picture lies on the frame last made when that has the same
    // shape, else alone in its place.
    QImage previewPart(const QRectF& placed, const QRect& part);
    // Whether previewPart() waits for the frame of the look and crop as they are now.
    bool framing() const;
    // The finished picture at full resolution: marks, crop and look; null when it cannot be made
    // whole (memory ran out, a blur could not be pixelated).
    QImage flattened() const;
    // How blur marks are pixelated from now on; the platform's until then.
    void setPixelator(AnnotationRenderer::Pixelator pixelate) { m_pixelate = pixelate; }

  signals:
    void changed();
    void closeRequested();
    // The frame previewPart() waited for has come: the part is worth asking for again.
    void previewChanged();

  private:
    // Records an undo step: the current document onto the undo stack; the redo stack emptied.
    void commit();
    void selectedChanged();
    // Undo and redo: the last document of `from` becomes current, the current one goes onto
    // `to`; nothing when `from` is empty.
    void moveDocument(std::vector<ShotDocument>& from, std::vector<ShotDocument>& to);
    // The line height the renderer measures the current crop's line widths by.
    double lineHeight() const;
    // The document's marks and the draft, scaled to the display copy.
    std::vector<Annotation> displayMarks() const;
    struct BackdropKey;
    // The look's frame around the display copy cut to the crop, kept while look and crop stay;
    // asked of the work pool when it is not the one kept, and nothing until it comes.
    const ShotFramer::Backdrop* backdrop(const BackdropKey& key);
    void startFraming(const BackdropKey& key);
    void selectDragChanged(QPointF start, QPointF now, const CanvasMap& map);
    // What a release at `now` does, in picture pixels.
    void finishDrag(QPointF start, QPointF now);
    void drawDragEnded(QPointF start, QPointF now);
    // Ends the drag under way, if any: kept as a release where the pointer is would keep it, or
    // dropped with what it drafted or moved. True when there was one.
    bool endDrag(bool keep);
    // A two-point mark from `start` to `now`, its rectangle (for the kinds drawn as one) grown to
    // the minimum extent on each side and kept inside the crop, so that a drag along an axis
    // still draws something.
    Annotation twoPointMark(Annotation::Kind kind, QPointF start, QPointF now) const;
    // `mark` moved inside the crop as far as it fits, for a text label whose lettering would
    // otherwise run past the picture's edge; any other mark unchanged.
    Annotation keptInside(Annotation mark) const;

    QImage m_base;
    double m_scale;
    DisplayCopy m_display;
    ShotEditorState m_state;
    // The redo stack as it was when a select drag grabbed a mark: a click gives it back.
    std::vector<ShotDocument> m_redoAtGrab;
    // The drag under way in picture pixels, press and latest point; none between drags.
    struct Drag {
        QPointF start, now;
    };
    std::optional<Drag> m_drag;
    // A command ended the drag under way: its moves and release do nothing.
    bool m_dragEndedEarly = false;

    ShotFramer m_framer;
    mutable ShotFramer m_outputFramer;  // full resolution; kept between outputs
    struct PreviewKey {
        ShotDocument doc;
        std::optional<Annotation> draft;
        ShotStyle style;
        bool operator==(const PreviewKey&) const = default;
    };
    std::optional<PreviewKey> m_previewKey;
    QImage m_preview;
    struct PartKey {
        PreviewKey shown;
        QRectF placed;
        QRect part;
        bool operator==(const PartKey&) const = default;
    };
    std::optional<PartKey> m_partKey;
    QImage m_part;
    struct BackdropKey {
        ShotStyle style;
        QSize picture;
        double border = 0;
        bool operator==(const BackdropKey&) const = default;
    };
    // The frame last made and what it was made for.
    std::optional<BackdropKey> m_backdropKey;
    ShotFramer::Backdrop m_backdrop;
    // The frame being made on the work pool; one at a time, the next asked for once it is done.
    std::optional<BackdropKey> m_framingKey;
    QueuedResults m_results{this};
    AnnotationRenderer::Pixelator m_pixelate = &platform::pixelate;
};

}  // namespace mirvo::app
