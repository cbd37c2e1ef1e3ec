#pragma once
// One mark drawn on a screenshot, in pixels of the captured picture at full resolution (origin top
// left, y down): its kind, geometry, colour and weight, and the geometry the editor picks and moves
// marks by. Marks live only in an editor's memory. A plain value.
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QUuid>
#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace mirvo::app {

struct Annotation {
    enum class Kind { arrow, line, box, ellipse, highlight, pen, blur, spotlight, badge, text };
    // Every kind, in the order the editor's tool strip shows them.
    static constexpr std::array<Kind, 10> allKinds = {
        Kind::arrow, Kind::line, Kind::box,       Kind::ellipse, Kind::highlight,
        Kind::pen,   Kind::blur, Kind::spotlight, Kind::badge,   Kind::text};
    // The kind's stable lower-case name ("arrow" … "text"), also its id.
    static std::string_view rawValue(Kind kind);
    // The kind of that name; none for any other text.
    static std::optional<Kind> kindNamed(std::string_view name);
    // Placed with a single click (badge, text).
    static bool isPoint(Kind kind);
    // Defined by its two ends, which the editor offers as handles (not pen, badge, text).
    static bool hasEnds(Kind kind);

    QUuid id;
    Kind kind = Kind::arrow;
    QPointF start;  // first corner or tail; a badge's centre; a text label's top-left anchor
    QPointF end;    // opposite corner or head; unused by badges and text labels
    QString text;
    QString colorHex;             // "#" and six hexadecimal digits
    double width = 1.0;           // a multiple of the base line width, not pixels
    int number = 0;               // a badge's step
    std::vector<QPointF> points;  // a pen stroke's samples, in drawing order

    // A new mark with a fresh random id.
    static Annotation make(Kind kind, QPointF start, QPointF end, QString colorHex,
                           double width = 1.0, QString text = {}, int number = 0,
                           std::vector<QPointF> points = {});

    // The axis-aligned bounding rectangle: of the points for a pen stroke that has any, else of
    // start and end.
    QRectF rect() const;
    // Copies with the same id, moved by `offset` or with every coordinate times `factor` (width,
    // text and number unchanged: line widths follow the picture they are drawn on).
    Annotation translated(QPointF offset) const;
    Annotation scaled(double factor) const;
    // Whether picture pixel `p` lies on the mark, `tolerance` pixels around it. `imageHeight` is
    // the height the renderer derives line widths from (see AnnotationRenderer::lineHeight).
    bool hitTest(QPointF p, double tolerance, double imageHeight) const;
    // The distance from `p` to the segment a–b (to a when they coincide).
    static double distance(QPointF p, QPointF a, QPointF b);

    // Every field, the id included; coordinates compare exactly.
    friend bool operator==(const Annotation& a, const Annotation& b);
};

}  // namespace mirvo::app
