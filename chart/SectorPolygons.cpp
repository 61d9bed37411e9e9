#include "chart/SectorPolygons.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// How far a straight side may stray from its arc, in device pixels.
constexpr double flatness = 0.1;

} // namespace

void SectorPolygons::addPoint(QPointF center, double radius, double angle) {
    points_.emplace_back(center.x() + radius * std::sin(angle),
                         center.y() - radius * std::cos(angle));
}

void SectorPolygons::addArc(QPointF center, double radius, double from, double to) {
    // A chord of angle a lies r·(1 − cos(a/2)) inside its arc.
    const double pixels = radius * pixelsPerPoint_;
    const double step = pixels > flatness ? 2 * std::acos(1 - flatness / pixels) : std::numbers::pi;
    const double sweep = to - from;
    const int sides = std::max(1, static_cast<int>(std::ceil(std::abs(sweep) / step)));
    // Each corner turns the one before by the same angle.
    const double turnSin = std::sin(sweep / sides);
    const double turnCos = std::cos(sweep / sides);
    double s = std::sin(from);
    double c = std::cos(from);
    for (int i = 0; i < sides; ++i) {
        points_.emplace_back(center.x() + radius * s, center.y() - radius * c);
        const double next = s * turnCos + c * turnSin;
        c = c * turnCos - s * turnSin;
        s = next;
    }
    // The last corner exactly where the arc ends.
    addPoint(center, radius, to);
}

SectorPolygons::Range SectorPolygons::finish(std::size_t first) const {
    Range range;
    range.first = static_cast<std::uint32_t>(first);
    range.count = static_cast<std::uint32_t>(points_.size() - first);
    if (range.count == 0)
        return range;
    double left = points_[first].x();
    double right = left;
    double top = points_[first].y();
    double bottom = top;
    for (std::size_t i = first + 1; i < points_.size(); ++i) {
        left = std::min(left, points_[i].x());
        right = std::max(right, points_[i].x());
        top = std::min(top, points_[i].y());
        bottom = std::max(bottom, points_[i].y());
    }
    range.bounds = QRectF(QPointF(left, top), QPointF(right, bottom));
    return range;
}

SectorPolygons::Range SectorPolygons::addOutline(QPointF center, double innerRadius,
                                                 double outerRadius, double start, double end) {
    const std::size_t first = points_.size();
    addArc(center, outerRadius, start, end);
    if (innerRadius > 0.5)
        addArc(center, innerRadius, end, start);
    else
        points_.push_back(center);
    return finish(first);
}

SectorPolygons::Range SectorPolygons::addInset(QPointF center, double innerRadius,
                                               double outerRadius, double start, double end,
                                               double inset) {
    if (innerRadius <= 0.5)
        return addOutline(center, innerRadius, outerRadius, start, end);
    const double outer = outerRadius - inset;
    const double inner = innerRadius + inset;
    const double span = end - start;
    if (outer <= inner || span <= 0)
        return finish(points_.size());
    // A radial edge moved `inset` to the side meets a circle of radius r at
    // asin(inset / r) from the edge's own angle.
    const double outerShift = std::asin(std::min(inset / outer, 1.0));
    if (span <= 2 * outerShift)
        return finish(points_.size());
    const std::size_t first = points_.size();
    addArc(center, outer, start + outerShift, end - outerShift);
    const double innerShift = std::asin(std::min(inset / inner, 1.0));
    if (span <= 2 * innerShift) {
        // The two moved edges meet before the inner circle: a point.
        addPoint(center, inset / std::sin(span / 2), start + span / 2);
    } else {
        addArc(center, inner, end - innerShift, start + innerShift);
    }
    return finish(first);
}
