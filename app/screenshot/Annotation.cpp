#include "app/screenshot/Annotation.h"

#include <algorithm>
#include <cmath>

#include "app/screenshot/AnnotationRenderer.h"
#include "core/Text.h"

namespace mirvo::app {

namespace {

constexpr std::array<std::string_view, 10> kNames = {
    "arrow", "line", "box", "ellipse", "highlight", "pen", "blur", "spotlight", "badge", "text"};

bool samePoint(QPointF a, QPointF b) {
    return a.x() == b.x() && a.y() == b.y();
}

}  // namespace

std::string_view Annotation::rawValue(Kind kind) {
    return kNames[std::size_t(kind)];
}

std::optional<Annotation::Kind> Annotation::kindNamed(std::string_view name) {
    for (std::size_t i = 0; i < kNames.size(); ++i)
        if (kNames[i] == name) return Kind(i);
    return std::nullopt;
}

bool Annotation::isPoint(Kind kind) {
    return kind == Kind::badge || kind == Kind::text;
}

bool Annotation::hasEnds(Kind kind) {
    return kind != Kind::pen && !isPoint(kind);
}

Annotation Annotation::make(Kind kind, QPointF start, QPointF end, QString colorHex, double width,
                            QString text, int number, std::vector<QPointF> points) {
    Annotation mark;
    mark.id = QUuid::createUuid();
    mark.kind = kind;
    mark.start = start;
    mark.end = end;
    mark.text = std::move(text);
    mark.colorHex = std::move(colorHex);
    mark.width = width;
    mark.number = number;
    mark.points = std::move(points);
    return mark;
}

QRectF Annotation::rect() const {
    if (kind == Kind::pen && !points.empty()) {
        double left = points[0].x(), right = left, top = points[0].y(), bottom = top;
        for (const QPointF& p : points) {
            left = std::min(left, p.x());
            right = std::max(right, p.x());
            top = std::min(top, p.y());
            bottom = std::max(bottom, p.y());
        }
        return {left, top, right - left, bottom - top};
    }
    return {std::min(start.x(), end.x()), std::min(start.y(), end.y()),
            std::abs(end.x() - start.x()), std::abs(end.y() - start.y())};
}

Annotation Annotation::translated(QPointF offset) const {
    Annotation moved = *this;
    moved.start += offset;
    moved.end += offset;
    for (QPointF& p : moved.points) p += offset;
    return moved;
}

Annotation Annotation::scaled(double factor) const {
    Annotation resized = *this;
    resized.start *= factor;
    resized.end *= factor;
    for (QPointF& p : resized.points) p *= factor;
    return resized;
}

double Annotation::distance(QPointF p, QPointF a, QPointF b) {
    const QPointF d = b - a;
    const double length = d.x() * d.x() + d.y() * d.y();
    QPointF nearest = a;
    if (length > 0) {
        const QPointF ap = p - a;
        const double t = std::clamp((ap.x() * d.x() + ap.y() * d.y()) / length, 0.0, 1.0);
        nearest = a + t * d;
    }
    return std::hypot(p.x() - nearest.x(), p.y() - nearest.y());
}

bool Annotation::hitTest(QPointF p, double tolerance, double imageHeight) const {
    const double lw = AnnotationRenderer::baseLineWidth(imageHeight) * width;
    // The closed box grown by the tolerance (QRectF::contains refuses any point of an empty one).
    const auto inside = [&](const QRectF& box) {
        const QRectF grown = box.adjusted(-tolerance, -tolerance, tolerance, tolerance);
        return p.x() >= grown.left() && p.x() <= grown.right() && p.y() >= grown.top() &&
               p.y() <= grown.bottom();
    };
    switch (kind) {
        case Kind::arrow:
        case Kind::line:
            return distance(p, start, end) <= tolerance + lw;
        case Kind::box:
        case Kind::ellipse:
        case Kind::highlight:
        case Kind::blur:
        case Kind::spotlight:
            return inside(rect());
        case Kind::pen:
            if (points.size() == 1) return distance(p, points[0], points[0]) <= tolerance;
            for (std::size_t i = 0; i + 1 < points.size(); ++i)
                if (distance(p, points[i], points[i + 1]) <= tolerance + lw) return true;
            return false;
        case Kind::badge:
            return distance(p, start, start) <= tolerance + 3.6 * lw;
        case Kind::text: {
            const double size = 7 * lw;
            // Characters as a reader counts them: an emoji or an accented letter is one.
            const double n = double(graphemeCount(text.toStdString()));
            return inside(QRectF(start.x(), start.y() - 0.2 * size, std::max(size, 0.62 * size * n),
                                 1.3 * size));
        }
    }
    return false;
}

bool operator==(const Annotation& a, const Annotation& b) {
    if (a.id != b.id || a.kind != b.kind || !samePoint(a.start, b.start) ||
        !samePoint(a.end, b.end) || a.text != b.text || a.colorHex != b.colorHex ||
        a.width != b.width || a.number != b.number || a.points.size() != b.points.size())
        return false;
    for (std::size_t i = 0; i < a.points.size(); ++i)
        if (!samePoint(a.points[i], b.points[i])) return false;
    return true;
}

}  // namespace mirvo::app
