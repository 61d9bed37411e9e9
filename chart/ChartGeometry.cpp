/*
 * Implements ChartGeometry's conversions between the widget's y-down coordinates and the chart's
 * y-up, clockwise-from-12 coordinates, all centred on the view's mid point.
 */
#include "chart/ChartGeometry.h"

#include <algorithm>
#include <cmath>

double ChartGeometry::radius() const {
    // For 400 × 300 the radius is 150 − 18 = 132; for 80 × 80 it would be 22, so it is raised to
    // 40.
    return std::max(std::min(size.width(), size.height()) * 0.5 - margin, minimumRadius);
}

DiskCore::SunburstLayout ChartGeometry::layout(std::int64_t maxDepth) const {
    return DiskCore::SunburstLayout(radius(), std::max<std::int64_t>(maxDepth, 1));
}

QPointF ChartGeometry::offset(QPointF widgetPoint) const {
    const QPointF mid = center();
    return {widgetPoint.x() - mid.x(), mid.y() - widgetPoint.y()};
}

QPointF ChartGeometry::toChart(QPointF widgetPoint) const {
    return {widgetPoint.x(), size.height() - widgetPoint.y()};
}

QPointF ChartGeometry::pointAt(double radius, double angle) const {
    const QPointF mid = center();
    // Angle 0 lies straight above the centre (y minus the radius), and π/2 lies to its right.
    return {mid.x() + radius * std::sin(angle), mid.y() - radius * std::cos(angle)};
}

QRectF ChartGeometry::toWidget(const QRectF& chartRect) const {
    // Flips y: the widget top is the height minus the chart bottom minus the rectangle's height.
    return {chartRect.x(), size.height() - chartRect.y() - chartRect.height(), chartRect.width(),
            chartRect.height()};
}
