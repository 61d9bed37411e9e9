#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

// Fills a capsule (a rounded rectangle whose short ends are half circles);
// an empty rectangle draws nothing.
void fillCapsule(QPainter& painter, const QRectF& rect, const QColor& color);
