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
