#pragma once

#include "core/FileTree.h"
#include "core/NodeTypes.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace DiskCore {

// One angular segment of a sunburst ring. Angles are in radians, 0 at the top
// and growing clockwise, as SunburstLayout::angle() measures them.
struct ChartSegment {
    NodeIndex node = FileTree::root; // for a remainder: the parent of the merged children
    bool isOther = false;            // a remainder standing for children too small to show
    std::int64_t depth = 0;          // ring number, 1 next to the centre
    double start = 0;
    double end = 0;
    std::uint64_t size = 0;
    std::int64_t mergedCount = 0; // 1 for a node; for a remainder, its non-empty children
    std::int64_t colorIndex = 0;
    std::int64_t parentSegment = -1; // index in ChartSlice::segments, -1 in ring 1

    // The node index for a node, its bitwise complement (-node - 1) for a
    // remainder, so a folder and the remainder of its children never share a key.
    std::int64_t key() const {
        const auto index = static_cast<std::int64_t>(node);
        return isOther ? ~index : index;
    }
    double span() const { return end - start; }

    bool operator==(const ChartSegment&) const = default;
};

// The geometry of one sunburst picture around a focus node: rings of segments
// whose angles are proportional to total sizes. Pure data, no radii or pixels.
struct ChartSlice {
    static constexpr double defaultMinAngle = 0.017453292519943295; // one degree

    NodeIndex focus = FileTree::root;
    std::uint64_t focusSize = 0;
    std::int64_t maxDepth = 0;                    // the ring limit exactly as passed to make()
    std::vector<ChartSegment> segments;           // ring by ring from the inside out, angular order
    std::vector<std::vector<std::int64_t>> rings; // rings[d - 1]: indices into segments

    // Lays out at most max(1, maxDepth) rings below the focus. Children whose
    // angle falls under minAngle are merged into one remainder per parent.
    // Takes the tree mutably because sortedChildren() fills its cache.
    static ChartSlice make(FileTree& tree, NodeIndex focus, std::int64_t maxDepth,
                           double minAngle = defaultMinAngle);

    // The segment of ring `depth` whose [start, end) contains the angle, if any.
    std::optional<std::int64_t> segmentIndex(std::int64_t depth, double angle) const;

    bool isEmpty() const { return segments.empty(); }

    bool operator==(const ChartSlice&) const = default;
};

} // namespace DiskCore
