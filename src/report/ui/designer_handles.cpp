/*
 * Geometry for the grips of the selected object: which grips an object kind has, where each one
 * sits, which cursor it shows and how dragging it reshapes the box. The four
 * movesLeft/Right/Top/Bottom tests classify each handle by the edges it moves. handlePoint and
 * resizedBox both use them, so a grip always drags the edges it sits on. Corner handles move two
 * edges, edge handles move one, and resizedBox snaps each moved edge to the grid.
 */
#include "report/ui/designer_handles.h"

#include <algorithm>
#include <cmath>

namespace {

// Corners come before edge midpoints; DesignerItem::handleAt returns the first match, so a corner
// wins where grips overlap.
constexpr Handle kBoxHandles[] = {Handle::TopLeft,    Handle::TopRight, Handle::BottomRight,
                                  Handle::BottomLeft, Handle::Top,      Handle::Right,
                                  Handle::Bottom,     Handle::Left};
constexpr Handle kLineHandles[] = {Handle::TopLeft, Handle::BottomRight};

bool movesLeft(Handle h) {
    return h == Handle::TopLeft || h == Handle::Left || h == Handle::BottomLeft;
}
bool movesRight(Handle h) {
    return h == Handle::TopRight || h == Handle::Right || h == Handle::BottomRight;
}
bool movesTop(Handle h) {
    return h == Handle::TopLeft || h == Handle::Top || h == Handle::TopRight;
}
bool movesBottom(Handle h) {
    return h == Handle::BottomLeft || h == Handle::Bottom || h == Handle::BottomRight;
}

} // namespace

std::span<const Handle> handlesOf(report::ObjectKind kind) {
    if (kind == report::ObjectKind::Line)
        return kLineHandles;
    return kBoxHandles;
}

QPointF handlePoint(const QRectF& box, Handle handle) {
    // Raw edges, not QRectF's normalised ones: a line's end may lie left of or above its start.
    const double x1 = box.x(), x2 = box.x() + box.width();
    const double y1 = box.y(), y2 = box.y() + box.height();
    // A handle that moves neither the left nor the right edge sits at the horizontal midpoint; for
    // example, Top on a box from x 10 to 30 sits at x 20.
    const double x = movesLeft(handle) ? x1 : movesRight(handle) ? x2 : (x1 + x2) / 2;
    const double y = movesTop(handle) ? y1 : movesBottom(handle) ? y2 : (y1 + y2) / 2;
    return {x, y};
}

Qt::CursorShape cursorFor(report::ObjectKind kind, Handle handle) {
    if (kind == report::ObjectKind::Line)
        return handle == Handle::None ? Qt::ArrowCursor : Qt::CrossCursor;
    switch (handle) {
    case Handle::TopLeft:
    case Handle::BottomRight:
        return Qt::SizeFDiagCursor;
    case Handle::TopRight:
    case Handle::BottomLeft:
        return Qt::SizeBDiagCursor;
    case Handle::Left:
    case Handle::Right:
        return Qt::SizeHorCursor;
    case Handle::Top:
    case Handle::Bottom:
        return Qt::SizeVerCursor;
    case Handle::None:
        break;
    }
    return Qt::ArrowCursor;
}

// For example, 12.34 snaps to 12 with the 1 mm step and to 12.3 with the 0.1 mm step, and
// report::roundMm then rounds the result.
double snapMm(double mm, double step) {
    return report::roundMm(std::round(mm / step) * step);
}

QRectF resizedBox(const QRectF& box, report::ObjectKind kind, Handle handle, QPointF byMm,
                  double step) {
    double x1 = box.x(), x2 = box.x() + box.width();
    double y1 = box.y(), y2 = box.y() + box.height();
    const bool line = kind == report::ObjectKind::Line;
    // One edge dragged onto the grid; a box's edge stops short of the opposite one.
    const auto drag = [&](double& edge, double opposite, double by, bool lowSide) {
        edge = snapMm(edge + by, step);
        if (!line)
            edge = lowSide ? std::min(edge, opposite - kSmallestSide)
                           : std::max(edge, opposite + kSmallestSide);
    };
    if (movesLeft(handle))
        drag(x1, x2, byMm.x(), true);
    if (movesRight(handle))
        drag(x2, x1, byMm.x(), false);
    if (movesTop(handle))
        drag(y1, y2, byMm.y(), true);
    if (movesBottom(handle))
        drag(y2, y1, byMm.y(), false);
    // Built from raw edges without normalising, so a line keeps the direction from its start to
    // its end.
    return report::roundMm(QRectF(x1, y1, x2 - x1, y2 - y1));
}
