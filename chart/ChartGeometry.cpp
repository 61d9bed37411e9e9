#include "chart/ChartGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

double ChartGeometry::radius() const {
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
    return {mid.x() + radius * std::sin(angle), mid.y() - radius * std::cos(angle)};
}

QRectF ChartGeometry::toWidget(const QRectF& chartRect) const {
    return {chartRect.x(), size.height() - chartRect.y() - chartRect.height(), chartRect.width(),
            chartRect.height()};
}

QPainterPath sectorPath(QPointF center, double innerRadius, double outerRadius, double start,
                        double end) {
    constexpr double degrees = 180.0 / std::numbers::pi;
    // A chart angle a lies at 90° − a in Qt's counter-clockwise degrees.
    const double from = 90.0 - start * degrees;
    const double sweep = -(end - start) * degrees;
    const QRectF outer(center.x() - outerRadius, center.y() - outerRadius, 2 * outerRadius,
                       2 * outerRadius);
    QPainterPath path;
    path.arcMoveTo(outer, from);
    path.arcTo(outer, from, sweep);
    if (innerRadius > 0.5) {
        const QRectF inner(center.x() - innerRadius, center.y() - innerRadius, 2 * innerRadius,
                           2 * innerRadius);
        path.arcTo(inner, from + sweep, -sweep);
    } else {
        path.lineTo(center);
    }
    path.closeSubpath();
    path.setFillRule(Qt::WindingFill);
    return path;
}

QPainterPath insetSectorPath(QPointF center, double innerRadius, double outerRadius, double start,
                             double end, double inset) {
    if (innerRadius <= 0.5)
        return sectorPath(center, innerRadius, outerRadius, start, end);
    const double outer = outerRadius - inset;
    const double inner = innerRadius + inset;
    const double span = end - start;
    if (outer <= inner || span <= 0)
        return {};
    // A radial edge moved `inset` to the side meets a circle of radius r at
    // asin(inset / r) from the edge's own angle.
    const double outerShift = std::asin(std::min(inset / outer, 1.0));
    if (span <= 2 * outerShift)
        return {};
    constexpr double degrees = 180.0 / std::numbers::pi;
    const QRectF outerRect(center.x() - outer, center.y() - outer, 2 * outer, 2 * outer);
    QPainterPath path;
    const double from = 90.0 - (start + outerShift) * degrees;
    path.arcMoveTo(outerRect, from);
    path.arcTo(outerRect, from, -(span - 2 * outerShift) * degrees);
    const double innerShift = std::asin(std::min(inset / inner, 1.0));
    if (span <= 2 * innerShift) {
        // The two moved edges meet before the inner circle: a point.
        const double apex = inset / std::sin(span / 2);
        const double middle = start + span / 2;
        path.lineTo(center.x() + apex * std::sin(middle), center.y() - apex * std::cos(middle));
    } else {
        const QRectF innerRect(center.x() - inner, center.y() - inner, 2 * inner, 2 * inner);
        path.arcTo(innerRect, 90.0 - (end - innerShift) * degrees,
                   (span - 2 * innerShift) * degrees);
    }
    path.closeSubpath();
    path.setFillRule(Qt::WindingFill);
    return path;
}
