#pragma once

#include <QPointF>
#include <QRectF>

#include <cstdint>
#include <vector>

// Ring segments as polygons, kept in one buffer of points.
//
// A segment's arcs become straight sides that stay within a tenth of a device
// pixel of the true circle, so a segment gets as many corners as its radius
// and the pixel density need and no more. Polygons are plain data: once built
// they can be read from several threads at once (QPainterPath keeps caches of
// its own that it fills on first use, and so cannot).
class SectorPolygons {
public:
    // Where one polygon lies in the buffer, and the rectangle around it.
    struct Range {
        std::uint32_t first = 0;
        std::uint32_t count = 0;
        QRectF bounds;
        bool isEmpty() const { return count < 3; }
    };

    // pixelsPerPoint: the device pixel ratio the polygons are drawn at.
    explicit SectorPolygons(double pixelsPerPoint = 1) : pixelsPerPoint_(pixelsPerPoint) {}

    // The outline of a segment about a centre (widget coordinates): the
    // outer arc clockwise from start to end (radians from 12 o'clock), then
    // the inner arc back, or the centre itself when the inner radius is at
    // most half a point (a pie slice).
    Range addOutline(QPointF center, double innerRadius, double outerRadius, double start,
                     double end);
    // The same segment `inset` points inside its outline on every side: the
    // shape that remains when a line of twice that width is drawn along the
    // outline in the background colour. Empty when nothing remains; a pie
    // slice is returned whole.
    Range addInset(QPointF center, double innerRadius, double outerRadius, double start, double end,
                   double inset);

    const QPointF* data(const Range& range) const { return points_.data() + range.first; }
    // Forgets every polygon; new ones are made for another pixel density.
    void reset(double pixelsPerPoint) {
        points_.clear();
        pixelsPerPoint_ = pixelsPerPoint;
    }
    void reserve(std::size_t points) { points_.reserve(points); }
    double pixelsPerPoint() const { return pixelsPerPoint_; }

private:
    void addArc(QPointF center, double radius, double from, double to);
    void addPoint(QPointF center, double radius, double angle);
    Range finish(std::size_t first) const;

    double pixelsPerPoint_;
    std::vector<QPointF> points_;
};
