#include "core/SunburstLayout.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace DiskCore {

namespace {

// Negative radii and NaN become 0.
double clampedRadius(double r) {
    return r >= 0 ? r : 0.0;
}

} // namespace

SunburstLayout::SunburstLayout(double radius, std::int64_t maxDepth)
    : centerRadius(0.24 * radius), maxDepth(std::max<std::int64_t>(1, maxDepth)) {
    ringWidth = (radius - centerRadius) / static_cast<double>(this->maxDepth);
}

double SunburstLayout::innerRadius(double depth) const {
    return clampedRadius(centerRadius + (depth - 1) * ringWidth);
}

double SunburstLayout::outerRadius(double depth) const {
    return clampedRadius(centerRadius + depth * ringWidth);
}

double SunburstLayout::angle(double dx, double dy) {
    constexpr double fullTurn = 2 * std::numbers::pi;
    const double a = std::atan2(dx, dy);
    if (a >= 0)
        return a;
    // A tiny negative angle plus 2π rounds to 2π itself; keep it inside the turn.
    return std::min(a + fullTurn, std::nextafter(fullTurn, 0.0));
}

SunburstLayout::Hit SunburstLayout::hitTest(double dx, double dy, const ChartSlice& slice) const {
    if (!std::isfinite(dx) || !std::isfinite(dy))
        return Hit::none();
    const double r = std::sqrt(dx * dx + dy * dy); // an overflow gives ∞: outside
    if (r <= centerRadius)
        return Hit::center();
    if (!(ringWidth > 0) || !std::isfinite(ringWidth))
        return Hit::none();
    const double t = (r - centerRadius) / ringWidth;
    // Ring floor(t) + 1 lies beyond the last ring exactly when t >= maxDepth;
    // comparing first keeps the conversion below in range.
    if (!(t < static_cast<double>(maxDepth)))
        return Hit::none();
    const auto depth = static_cast<std::int64_t>(t) + 1;
    if (const auto index = slice.segmentIndex(depth, angle(dx, dy)))
        return Hit::segment(*index);
    return Hit::none();
}

} // namespace DiskCore
