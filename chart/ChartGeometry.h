#pragma once

#include "core/SunburstLayout.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <cstdint>

// Where the chart sits in a view of a given size, and every conversion between
// the chart's own coordinates and the widget's.
//
// The chart's formulas measure in points with y growing upward, and angles in
// radians from 12 o'clock growing clockwise (as SunburstLayout does). Qt paints
// with y growing downward and measures arcs in degrees counter-clockwise from
// 3 o'clock. Nothing else in the chart converts between the two, but for
// SectorPolygons, which turns a segment's angles into its outline in the
// widget.
struct ChartGeometry {
    static constexpr double margin = 18;
    static constexpr double minimumRadius = 40;

    QSizeF size; // the view's size

    // max(min(w, h) / 2 − 18, 40): the rings keep 18 points from the nearer
    // edge and never shrink below a radius of 40.
    double radius() const;
    double centerRadius() const { return 0.24 * radius(); }
    // The mid point of the view (the same point in both systems).
    QPointF center() const { return {size.width() / 2, size.height() / 2}; }
    // The rings of a slice with the given ring limit (at least one ring).
    DiskCore::SunburstLayout layout(std::int64_t maxDepth) const;

    // A widget point as an offset from the centre, upward positive, as the hit
    // test takes it.
    QPointF offset(QPointF widgetPoint) const;
    // A widget point in the chart's coordinates (origin bottom left, y up) and back.
    QPointF toChart(QPointF widgetPoint) const;
    // The widget point at a distance from the centre in a direction (radians
    // from 12 o'clock, clockwise).
    QPointF pointAt(double radius, double angle) const;
    // A rectangle given in the chart's coordinates by its bottom-left corner.
    QRectF toWidget(const QRectF& chartRect) const;
};
