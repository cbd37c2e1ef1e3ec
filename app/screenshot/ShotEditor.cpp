#include "app/screenshot/ShotEditor.h"

#include <QPainter>
#include <algorithm>

#include "app/model/system/UserWork.h"
#include "app/screenshot/AnnotationRenderer.h"

namespace mirvo::app {

ShotEditor::ShotEditor(QImage base, double scale, ShotStyle style, QObject* parent)
    : QObject(parent), m_base(std::move(base)), m_scale(scale), m_display(DisplayCopy::of(m_base)) {
    m_state.colorHex = QString::fromLatin1(AnnotationRenderer::palette[0]);
    m_state.style = std::move(style);
}

ShotEditor::~ShotEditor() {
    // A frame still being made is let go where it is made.
    m_results.close();
}

QRectF ShotEditor::currentCrop() const {
    return m_state.doc.crop.value_or(QRectF(0, 0, m_base.width(), m_base.height()));
}

CanvasMap ShotEditor::canvasMap(const QSizeF& canvas, const CanvasView& view) const {
    return CanvasMap::make(m_state.style, currentCrop(), m_display.factor, canvas, view);
}

const Annotation* ShotEditor::selectedMark() const {
    if (!m_state.selectedID) return nullptr;
    for (const Annotation& mark : m_state.doc.annotations)
        if (mark.id == *m_state.selectedID) return &mark;
    return nullptr;
}

double ShotEditor::lineHeight() const {
    const QRectF crop = currentCrop();
    return AnnotationRenderer::lineHeight(crop.width(), crop.height());
}

void ShotEditor::commit() {
    m_state.undoStack.push_back(m_state.doc);
    m_state.redoStack.clear();
}

void ShotEditor::selectedChanged() {
    // A selection whose mark went with an undo or redo is no selection.
    if (m_state.selectedID && !selectedMark()) m_state.selectedID.reset();
}

void ShotEditor::selectTool(const EditorTool& tool) {
    endDrag(true);
    m_state.tool = tool;
    if (tool.mode != EditorTool::Mode::select) m_state.selectedID.reset();
    emit changed();
}

void ShotEditor::undo() {
    endDrag(true);
    moveDocument(m_state.undoStack, m_state.redoStack);
}

void ShotEditor::redo() {
    endDrag(true);
    moveDocument(m_state.redoStack, m_state.undoStack);
}

void ShotEditor::moveDocument(std::vector<ShotDocument>& from, std::vector<ShotDocument>& to) {
    if (from.empty()) return;
    to.push_back(std::move(m_state.doc));
    m_state.doc = std::move(from.back());
    from.pop_back();
    selectedChanged();
    emit changed();
}

void ShotEditor::deleteSelection() {
    endDrag(true);
    if (!m_state.selectedID) return;
    commit();
    std::erase_if(m_state.doc.annotations,
                  [id = *m_state.selectedID](const Annotation& mark) { return mark.id == id; });
    m_state.selectedID.reset();
    emit changed();
}

void ShotEditor::uncrop() {
    endDrag(true);
    if (!m_state.doc.crop) return;
    commit();
    m_state.doc.crop.reset();
    emit changed();
}

void ShotEditor::escape() {
    // A drag under way is all that goes: the rest waits for the next Escape.
    if (endDrag(false)) return;
    if (m_state.pendingText) {
        m_state.pendingText.reset();
        m_state.textInput.clear();
    } else if (m_state.selectedID) {
        m_state.selectedID.reset();
    } else if (m_state.tool != EditorTool::select()) {
        m_state.tool = EditorTool::select();
    } else {
        emit closeRequested();
        return;
    }
    emit changed();
}

void ShotEditor::restyleSelection(const std::function<void(Annotation&)>& change) {
    if (!m_state.selectedID) return;
    auto& marks = m_state.doc.annotations;
    const auto found = std::find_if(marks.begin(), marks.end(), [this](const Annotation& mark) {
        return mark.id == *m_state.selectedID;
    });
    if (found == marks.end()) return;
    Annotation changedMark = *found;
    change(changedMark);
    if (changedMark == *found) return;
    const auto index = found - marks.begin();
    commit();
    marks[std::size_t(index)] = std::move(changedMark);
    emit changed();
}

void ShotEditor::setColor(const QString& hex) {
    if (hex == m_state.colorHex) return;
    m_state.colorHex = hex;
    restyleSelection([&hex](Annotation& mark) { mark.colorHex = hex; });
    emit changed();
}

void ShotEditor::setStrokeWidth(double width) {
    if (width == m_state.strokeWidth) return;
    m_state.strokeWidth = width;
    restyleSelection([width](Annotation& mark) { mark.width = width; });
    emit changed();
}

void ShotEditor::chooseLook(const ShotStyle& style, const QString& presetID) {
    m_state.style = style;
    m_state.presetID = presetID;
    emit changed();
}

void ShotEditor::setTextInput(const QString& text) {
    if (text == m_state.textInput) return;
    m_state.textInput = text;
    emit changed();
}

void ShotEditor::commitText() {
    if (m_state.pendingText && !m_state.textInput.isEmpty()) {
        Annotation mark = *m_state.pendingText;
        mark.text = m_state.textInput;
        commit();
        m_state.doc.annotations.push_back(keptInside(std::move(mark)));
    }
    cancelText();
}

void ShotEditor::cancelText() {
    m_state.pendingText.reset();
    m_state.textInput.clear();
    emit changed();
}

void ShotEditor::setSavedNote(const QString& note) {
    m_state.savedNote = note;
    emit changed();
}

std::vector<Annotation> ShotEditor::displayMarks() const {
    const double f = m_display.factor;
    std::vector<Annotation> marks;
    marks.reserve(m_state.doc.annotations.size() + 1);
    for (const Annotation& mark : m_state.doc.annotations) marks.push_back(mark.scaled(f));
    if (m_state.draft) marks.push_back(m_state.draft->scaled(f));
    return marks;
}

QImage ShotEditor::preview() {
    PreviewKey key{m_state.doc, m_state.draft, m_state.style};
    if (m_previewKey == key) return m_preview;

    const double f = m_display.factor;
    std::optional<QRectF> crop;
    if (key.doc.crop) {
        const QRectF& c = *key.doc.crop;
        crop = QRectF(c.x() * f, c.y() * f, c.width() * f, c.height() * f);
    }
    // Line widths and border are the output's, measured on the full-resolution crop and scaled
    // down: measured on the copy they would be too thick wherever the 4-pixel and 40-pixel
    // floors apply, so the preview would not show what copy and save give.
    const double height = lineHeight();
    const QImage marked =
        AnnotationRenderer::flatten(m_display.image, displayMarks(), crop,
                                    AnnotationRenderer::baseLineWidth(height) * f, m_pixelate);
    m_preview = m_framer.beautify(marked, key.style, ShotComposer::border(key.style, height) * f);
    m_previewKey = std::move(key);
    return m_preview;
}

bool ShotEditor::framing() const {
    return m_framingKey.has_value();
}

const ShotFramer::Backdrop* ShotEditor::backdrop(const BackdropKey& key) {
    if (m_backdropKey == key) return &m_backdrop;
    if (m_framingKey != key) {
        if (m_framingKey) return nullptr;  // asked for once the frame under way has come
        startFraming(key);
        if (m_backdropKey == key) return &m_backdrop;  // made at once, without a pool
    }
    return nullptr;
}

void ShotEditor::startFraming(const BackdropKey& key) {
    // A framer of its own, let go at once: a tall picture's compositor holds several pictures of
    // the whole frame, and the frame is made again only when the look or crop changes.
    const auto frame = [key] { return ShotFramer().backdrop(key.picture, key.style, key.border); };
    if (!workPool()) {
        m_backdrop = frame();
        m_backdropKey = key;
        return;
    }
    m_framingKey = key;
    // The user looks at the editor waiting for it: it goes ahead of background analyses.
    startUserWork([this, frame, key, results = m_results] {
        auto made = std::make_shared<ShotFramer::Backdrop>(frame());
        results.post([this, key, made] {
            m_framingKey.reset();
            m_backdrop = std::move(*made);
            m_backdropKey = key;
            m_partKey.reset();
            emit previewChanged();
        });
    });
}

QImage ShotEditor::previewPart(const QRectF& placed, const QRect& part) {
    PartKey key{{m_state.doc, m_state.draft, m_state.style}, placed, part};
    if (m_partKey == key) return m_part;
    if (part.isEmpty() || placed.isEmpty()) return {};

    // The display copy's pixels that preview() frames: the crop scaled to the copy, rounded
    // outward and kept inside it, as the renderer cuts it.
    const double f = m_display.factor;
    const QRect copy = m_display.image.rect();
    QRect cut = copy;
    if (m_state.doc.crop) {
        const QRectF& c = *m_state.doc.crop;
        const QRect kept =
            QRectF(c.x() * f, c.y() * f, c.width() * f, c.height() * f).toAlignedRect() & copy;
        if (!kept.isEmpty()) cut = kept;
    }
    if (cut.isEmpty()) return {};
    const double height = lineHeight();
    const ShotStyle& style = m_state.style;
    const double border = style.bare ? 0 : ShotComposer::border(style, height) * f;
    static const ShotFramer::Backdrop kNone;
    const BackdropKey wanted{style, cut.size(), border};
    const ShotFramer::Backdrop* made = style.bare ? &kNone : backdrop(wanted);
    // Until the frame comes, the one last made stands in when it has the same shape (another
    // background or shadow); else the picture lies alone where the frame will put it.
    const bool sameShape = m_backdropKey && m_backdropKey->picture == wanted.picture &&
                           m_backdropKey->border == border;
    const ShotFramer::Backdrop& frame = made ? *made : sameShape ? m_backdrop : kNone;
    const bool framed = !frame.image.isNull();
    const QRectF picture = framed ? frame.picture : QRectF(QPointF(border, border), cut.size());
    const double pictureScale = picture.width() / cut.width();
    const QSizeF framedSize =
        framed ? QSizeF(frame.image.size()) : QSizeF(cut.size()) + QSizeF(2 * border, 2 * border);
    // Drawn at its own size, a picture is moved by whole pixels, as QPainter moves one: between
    // them it would come out blurred.
    const QPointF corner =
        placed.size() == framedSize ? placed.topLeft().toPoint() : placed.topLeft();
    const QTransform toPart =
        QTransform::fromScale(placed.width() / framedSize.width(),
                              placed.height() / framedSize.height()) *
        QTransform::fromTranslate(corner.x() - part.x(), corner.y() - part.y());

    // The picture's pixels under the part, with two to spare for the resampling at its edges,
    // and every blur touching them whole: a blur's cells are laid out over its whole rectangle.
    const QRectF shown = toPart.inverted().mapRect(QRectF(QPointF(), QSizeF(part.size())));
    const QRect inCut(QPoint(), cut.size());
    QRect visible =
        QRectF((shown.topLeft() - picture.topLeft()) / pictureScale, shown.size() / pictureScale)
            .toAlignedRect()
            .adjusted(-2, -2, 2, 2) &
        inCut;
    std::vector<Annotation> marks = displayMarks();
    for (bool grown = !visible.isEmpty(); grown;) {
        grown = false;
        for (const Annotation& mark : marks) {
            if (mark.kind != Annotation::Kind::blur) continue;
            const QRect blur =
                mark.rect().translated(-QPointF(cut.topLeft())).toAlignedRect() & inCut;
            if (blur.intersects(visible) && !visible.contains(blur)) {
                visible |= blur;
                grown = true;
            }
        }
    }

    QImage out(part.size(), QImage::Format_ARGB32_Premultiplied);
    if (out.isNull()) return {};
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setTransform(toPart);
    if (framed) painter.drawImage(QPointF(), frame.image);
    if (!visible.isEmpty()) {
        // Unmarked, the pixels are the display copy's own, read where they lie: copying a
        // screen-sized picture into fresh memory on every paint cost the window tens of
        // milliseconds when the editor opened.
        const QRect source = visible.translated(cut.topLeft());
        const bool asItIs = marks.empty() && m_display.image.depth() == 32;
        const QImage marked =
            asItIs ? QImage(m_display.image.constScanLine(source.top()) + source.left() * 4,
                            source.width(), source.height(), m_display.image.bytesPerLine(),
                            m_display.image.format())
                   : AnnotationRenderer::flatten(m_display.image, marks, QRectF(source),
                                                 AnnotationRenderer::baseLineWidth(height) * f,
                                                 m_pixelate);
        if (marked.isNull()) return {};
        // Laid into the backdrop as the compositor lays the whole picture: at its place, its
        // rounded corners and edges blended with what lies beneath.
        const QPointF at = picture.topLeft() + QPointF(visible.topLeft()) * pictureScale;
        QBrush pixels(marked);
        pixels.setTransform(
            QTransform::fromTranslate(at.x(), at.y()).scale(pictureScale, pictureScale));
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(pixels);
        // The marked pixels repeat past their edges: cut them off where they end short of the
        // picture's, and leave the picture's own edges to the rounded rectangle, whose
        // antialiasing a clip there would cut.
        QRectF area(at, QSizeF(visible.size()) * pictureScale);
        area.adjust(visible.left() == 0 ? -2 : 0, visible.top() == 0 ? -2 : 0,
                    visible.right() == inCut.right() ? 2 : 0,
                    visible.bottom() == inCut.bottom() ? 2 : 0);
        painter.setClipRect(area);
        // Rounded while the frame is on its way, as it will be; square when it cannot be made,
        // as the saved picture then is.
        const double radius =
            !style.bare && (framed || !made) ? std::max(style.cornerRadius, 0.0) : 0;
        painter.drawRoundedRect(picture, radius, radius);
    }
    painter.end();
    m_part = std::move(out);
    m_partKey = std::move(key);
    return m_part;
}

QImage ShotEditor::flattened() const {
    // A framer of its own, kept like the preview's: copies, saves and drags come again and again
    // at the same size, and a fresh compositor redraws the whole background each time.
    return m_outputFramer.beautify(
        AnnotationRenderer::flatten(m_base, m_state.doc.annotations, m_state.doc.crop, std::nullopt,
                                    m_pixelate),
        m_state.style);
}

}  // namespace mirvo::app
