#pragma once

#include "core/NodeTypes.h"

#include <array>
#include <cstdint>
#include <optional>

// An opaque colour as hue, saturation, brightness and alpha, each 0 to 1. A grey
// has saturation 0 and its white level as brightness. The views turn it into
// their own colour type (QColor::fromHsvF).
struct NodeColor {
    double hue = 0;
    double saturation = 0;
    double brightness = 0;
    double alpha = 1;
    bool operator==(const NodeColor&) const = default;
};

// The one colour table of the application: the contents list's swatches and
// the chart's segments take their hues from it, so a first-ring folder and its
// row agree.
namespace NodePalette {

inline constexpr std::array<double, 12> hues = {0.58, 0.07, 0.33, 0.80, 0.13, 0.50,
                                                0.95, 0.68, 0.42, 0.01, 0.25, 0.88};

// The swatch colour of a node: its colour index (none for a node without one),
// its kind and whether the dark appearance is on.
NodeColor color(std::optional<std::int64_t> index, DiskCore::NodeKind kind, bool dark);

} // namespace NodePalette
