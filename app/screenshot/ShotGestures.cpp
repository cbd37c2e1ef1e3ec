// The canvas drag of each tool: drafts while the mouse moves, marks and crops when it is released.
#include <QLineF>
#include <algorithm>
#include <cmath>
#include <utility>

#include "app/screenshot/AnnotationRenderer.h"
#include "app/screenshot/ShotEditor.h"

namespace mirvo::app {

namespace {

// Shorter drags than this (picture pixels) are clicks: they add no two-point mark and move none.
constexpr double kClickDistance = 3;
// A crop must be larger than this on both axes (picture pixels).
constexpr double kMinimumCrop = 20;
// The least width and height of a mark drawn as a rectangle, in base line widths: about the
// height of a line of small print, so that a highlight dragged along a line of text covers it.
constexpr double kMinimumExtent = 3;

bool drawnAsRectangle(Annotation::Kind kind) {
    using Kind = Annotation::Kind;
    return kind == Kind::box || kind == Kind::ellipse || kind == Kind::highlight ||
           kind == Kind::blur || kind == Kind::spotlight;
}

// The span from `a` to `b` grown about its middle to at least `least`, then moved into
// [`low`, `high`] as far as that range allows; answered in the order of `a` and `b`.
std::pair<double, double> widened(double a, double b, double least, double low, double high) {
    double from = std::min(a, b), to = std::max(a, b);
    if (to - from < least) {
        const double middle = (from + to) / 2;
        from = middle - least / 2;
        to = middle + least / 2;
        if (from < low) to += low - from, from = low;
        if (to > high) from -= to - high, to = high;
        from = std::max(from, low);
    }
    return a <= b ? std::pair(from, to) : std::pair(to, from);
}

QRectF spanned(QPointF a, QPointF b) {
    return {QPointF(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
            QSizeF(std::abs(b.x() - a.x()), std::abs(b.y() - a.y()))};
}

// The smallest rectangle of whole pixels that contains `r`.
QRectF roundedOut(const QRectF& r) {
    const double left = std::floor(r.left()), top = std::floor(r.top());
    return {left, top, std::ceil(r.right()) - left, std::ceil(r.bottom()) - top};
}

}  // namespace

Annotation ShotEditor::twoPointMark(Annotation::Kind kind, QPointF s, QPointF p) const {
    Annotation mark = Annotation::make(kind, s, p, m_state.colorHex, m_state.strokeWidth);
    if (!drawnAsRectangle(kind) || QLineF(s, p).length() <= kClickDistance) return mark;
    const double least = kMinimumExtent * AnnotationRenderer::baseLineWidth(lineHeight());
    const QRectF crop = currentCrop();
    const auto [x0, x1] = widened(s.x(), p.x(), least, crop.left(), crop.right());
    const auto [y0, y1] = widened(s.y(), p.y(), least, crop.top(), crop.bottom());
    mark.start = {x0, y0};
    mark.end = {x1, y1};
    return mark;
}

Annotation ShotEditor::keptInside(Annotation mark) const {
    if (mark.kind != Annotation::Kind::text) return mark;
    const QRectF label =
        AnnotationRenderer::labelRect(mark, AnnotationRenderer::baseLineWidth(lineHeight()));
    const QRectF crop = currentCrop();
    // Left and top win when the label is larger than the crop: its start stays readable.
    QPointF shift;
    if (label.right() > crop.right()) shift.rx() = crop.right() - label.right();
    if (label.left() + shift.x() < crop.left()) shift.rx() = crop.left() - label.left();
    if (label.bottom() > crop.bottom()) shift.ry() = crop.bottom() - label.bottom();
    if (label.top() + shift.y() < crop.top()) shift.ry() = crop.top() - label.top();
    return mark.translated(shift);
}

bool ShotEditor::endDrag(bool keep) {
    if (!m_drag) return false;
    const Drag drag = *m_drag;
    m_drag.reset();
    m_dragEndedEarly = true;
    if (keep) {
        finishDrag(drag.start, drag.now);
    } else {
        // As a release where it began: no draft, no crop, a grabbed mark back where it was.
        m_state.draft.reset();
        m_state.cropDraft.reset();
        if (m_state.dragOrigin) finishDrag(drag.start, drag.start);
    }
    emit changed();
    return true;
}

void ShotEditor::dragChanged(QPointF press, QPointF now, const CanvasMap& map) {
    if (m_dragEndedEarly) return;
    const QPointF s = map.toRaw(press), p = map.toRaw(now);
    m_drag = Drag{s, p};
    const EditorTool tool = m_state.tool;
    switch (tool.mode) {
        case EditorTool::Mode::crop:
            m_state.cropDraft = spanned(s, p);
            break;
        case EditorTool::Mode::select:
            selectDragChanged(s, p, map);
            break;
        case EditorTool::Mode::draw:
            if (tool.kind == Annotation::Kind::badge || tool.kind == Annotation::Kind::text) return;
            if (tool.kind == Annotation::Kind::pen) {
                if (!m_state.draft)
                    m_state.draft = Annotation::make(Annotation::Kind::pen, s, s, m_state.colorHex,
                                                     m_state.strokeWidth, {}, 0, {s});
                m_state.draft->points.push_back(p);
                m_state.draft->end = p;
            } else {
                m_state.draft = twoPointMark(tool.kind, s, p);
            }
            break;
    }
    emit changed();
}

void ShotEditor::selectDragChanged(QPointF s, QPointF p, const CanvasMap& map) {
    auto& marks = m_state.doc.annotations;
    if (!m_state.dragOrigin) {
        const double tol = map.grabTolerance();
        const double height = lineHeight();
        if (const Annotation* selected = selectedMark()) {
            const bool ends = Annotation::hasEnds(selected->kind);
            if (ends && QLineF(s, selected->start).length() <= tol)
                m_state.dragOrigin = {{*selected, DragEnd::start}};
            else if (ends && QLineF(s, selected->end).length() <= tol)
                m_state.dragOrigin = {{*selected, DragEnd::end}};
            else if (selected->hitTest(s, tol, height))
                m_state.dragOrigin = {{*selected, DragEnd::whole}};
        }
        if (!m_state.dragOrigin) {
            // The topmost mark under the press: the one drawn last.
            const auto hit = std::find_if(marks.rbegin(), marks.rend(), [&](const Annotation& m) {
                return m.hitTest(s, tol, height);
            });
            if (hit == marks.rend()) return;
            m_state.selectedID = hit->id;
            m_state.dragOrigin = {{*hit, DragEnd::whole}};
        }
        m_redoAtGrab = m_state.redoStack;
        commit();
    }
    const ShotEditorState::DragOrigin& origin = *m_state.dragOrigin;
    const auto target = std::find_if(marks.begin(), marks.end(),
                                     [&](const Annotation& m) { return m.id == origin.mark.id; });
    if (target == marks.end()) return;
    // Always from the snapshot at the press, so the mark follows the pointer without drift.
    const QPointF d = p - s;
    switch (origin.end) {
        case DragEnd::whole:
            *target = keptInside(origin.mark.translated(d));
            break;
        case DragEnd::start:
            target->start = origin.mark.start + d;
            break;
        case DragEnd::end:
            target->end = origin.mark.end + d;
            break;
    }
}

void ShotEditor::dragEnded(QPointF press, QPointF now, const CanvasMap& map) {
    m_drag.reset();
    if (std::exchange(m_dragEndedEarly, false)) return;
    finishDrag(map.toRaw(press), map.toRaw(now));
    emit changed();
}

void ShotEditor::finishDrag(QPointF s, QPointF p) {
    const double moved = QLineF(s, p).length();
    switch (m_state.tool.mode) {
        case EditorTool::Mode::crop:
            if (m_state.cropDraft && m_state.cropDraft->width() > kMinimumCrop &&
                m_state.cropDraft->height() > kMinimumCrop) {
                commit();
                m_state.doc.crop = roundedOut(*m_state.cropDraft);
                m_state.selectedID.reset();
            }
            m_state.cropDraft.reset();
            break;
        case EditorTool::Mode::select:
            if (!m_state.dragOrigin) {
                m_state.selectedID.reset();
            } else if (moved <= kClickDistance && !m_state.undoStack.empty()) {
                // A click selects and changes nothing: the document, both stacks as before.
                m_state.doc = std::move(m_state.undoStack.back());
                m_state.undoStack.pop_back();
                m_state.redoStack = std::move(m_redoAtGrab);
            }
            m_redoAtGrab.clear();
            m_state.dragOrigin.reset();
            break;
        case EditorTool::Mode::draw:
            drawDragEnded(s, p);
            break;
    }
}

void ShotEditor::drawDragEnded(QPointF s, QPointF p) {
    std::optional<Annotation> draft = std::move(m_state.draft);
    m_state.draft.reset();
    auto& marks = m_state.doc.annotations;
    const Annotation::Kind kind = m_state.tool.kind;
    switch (kind) {
        case Annotation::Kind::pen:
            if (draft && draft->points.size() >= 2) {
                commit();
                marks.push_back(std::move(*draft));
            }
            return;
        case Annotation::Kind::badge: {
            int highest = 0;
            for (const Annotation& mark : marks)
                if (mark.kind == Annotation::Kind::badge) highest = std::max(highest, mark.number);
            commit();
            marks.push_back(Annotation::make(kind, s, s, m_state.colorHex, m_state.strokeWidth, {},
                                             highest + 1));
            return;
        }
        case Annotation::Kind::text:
            // Typed text so far stays: placing the label again only moves where it goes.
            m_state.pendingText =
                Annotation::make(kind, s, s, m_state.colorHex, m_state.strokeWidth);
            return;
        default:
            if (QLineF(s, p).length() > kClickDistance) {
                commit();
                marks.push_back(twoPointMark(kind, s, p));
            }
            return;
    }
}

}  // namespace mirvo::app
