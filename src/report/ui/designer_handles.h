#pragma once

#include "report/report_template.h"

#include <QRectF>
#include <Qt>
#include <span>

// The grips of a selected object on the designer's page: eight around a box (corners and
// edge midpoints), two on a line (its start and its end). Dragging one moves only the edges it
// sits on; the opposite side stays put.
enum class Handle { None, TopLeft, Top, TopRight, Right, BottomRight, Bottom, BottomLeft, Left };

// A line runs from its box's top-left to its bottom-right corner, so its two grips are those.
std::span<const Handle> handlesOf(report::ObjectKind kind);
// Where `handle` sits on `box` (a line's box may have a negative width or height).
QPointF handlePoint(const QRectF& box, Handle handle);
Qt::CursorShape cursorFor(report::ObjectKind kind, Handle handle);

// A length on the designer's grid: `step` is 1 mm with the grid on, else 0.1 mm.
double snapMm(double mm, double step);
inline QPointF snapMm(QPointF mm, double step) {
    return {snapMm(mm.x(), step), snapMm(mm.y(), step)};
}

// Objects other than lines keep at least this width and height while they are resized.
inline constexpr double kSmallestSide = 1.0; // mm

// `box` after its `handle` was dragged by `byMm`: each edge the handle moves lands on the grid
// of `step`; a line's ends go anywhere, any other box keeps kSmallestSide.
QRectF resizedBox(const QRectF& box, report::ObjectKind kind, Handle handle, QPointF byMm,
                  double step);
