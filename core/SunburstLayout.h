#pragma once

#include "core/ChartSlice.h"

#include <cstdint>

namespace DiskCore {

// The radial geometry of the sunburst: a central disc for the focus, then
// equally wide rings out to the chart's radius, with a hit test for points.
struct SunburstLayout {
    // What lies under a point: a segment of the slice, the central disc, or nothing.
    struct Hit {
        enum class Kind { segment, center, none };

        Kind kind = Kind::none;
        std::int64_t index = -1; // index into ChartSlice::segments for a segment hit

        static constexpr Hit segment(std::int64_t index) { return {Kind::segment, index}; }
        static constexpr Hit center() { return {Kind::center, -1}; }
        static constexpr Hit none() { return {Kind::none, -1}; }

        bool operator==(const Hit&) const = default;
    };

    double centerRadius = 0;
    double ringWidth = 0;
    std::int64_t maxDepth = 1;

    SunburstLayout() = default;
    // The disc takes 24 % of the radius; max(1, maxDepth) rings share the rest.
    SunburstLayout(double radius, std::int64_t maxDepth);

    // Radii of a ring; depth is fractional while the chart animates. Never negative.
    double innerRadius(double depth) const;
    double outerRadius(double depth) const;

    // The angle of an offset from the centre (dx right, dy up) in [0, 2π):
    // 0 straight up, growing clockwise.
    static double angle(double dx, double dy);

    // A point on the disc's edge belongs to the disc, one on a ring border to
    // the outer ring, one on the outer edge to nothing. A degenerate layout
    // (ring width not positive or not a number) or an offset that is not
    // finite finds nothing.
    Hit hitTest(double dx, double dy, const ChartSlice& slice) const;

    bool operator==(const SunburstLayout&) const = default;
};

} // namespace DiskCore
