/*
 * Fills a capsule by rounding a rectangle's corners with half its shorter side.
 */
#include "kit/Shapes.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

void fillCapsule(QPainter& painter, const QRectF& rect, const QColor& color) {
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    QPainterPath path;
    // A 40 × 10 rectangle gets radius 5.
    const qreal radius = std::min(rect.height(), rect.width()) / 2;
    path.addRoundedRect(rect, radius, radius);
    painter.fillPath(path, color);
}
