#pragma once

#include "core/ChartSlice.h"
#include "core/FileTree.h"
#include "core/NodeTypes.h"

#include <cstdint>
#include <vector>

// One drawable ring segment. At rest it is a segment of the slice; while the
// chart morphs between two slices its depth, angles and opacity lie between
// the two.
struct DisplaySegment {
    std::int64_t key = 0; // the segment's key: the node, or its complement for a remainder
    DiskCore::NodeIndex node = 0;
    bool isOther = false;
    DiskCore::NodeKind kind = DiskCore::NodeKind::file; // `other` for a remainder
    std::int64_t colorIndex = 0;
    double depth = 0; // ring, 1 next to the centre, 0 the centre itself; fractional while morphing
    double start = 0; // radians from 12 o'clock, clockwise
    double end = 0;
    double alpha = 1;

    // Identity and colour from `to`; depth, angles and opacity `progress` of
    // the way from `from` to `to`.
    static DisplaySegment interpolated(const DisplaySegment& from, const DisplaySegment& to,
                                       double progress);

    bool operator==(const DisplaySegment&) const = default;
};

// The segments of a slice at rest, in slice order, with their kinds from the
// tree (files when there is no tree).
std::vector<DisplaySegment> displaySegments(const std::vector<DiskCore::ChartSegment>& segments,
                                            const DiskCore::FileTree* tree);
