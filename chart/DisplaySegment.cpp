/*
 * Turns a slice's segments at rest into drawable segments, and blends two drawable segments
 * linearly so the chart can morph between slices.
 */
#include "chart/DisplaySegment.h"

DisplaySegment DisplaySegment::interpolated(const DisplaySegment& from, const DisplaySegment& to,
                                            double progress) {
    // Starting from `to` keeps its key, node, kind and colour; with progress 0.25, depth 1 to 2
    // gives 1.25.
    DisplaySegment result = to;
    result.depth = from.depth + (to.depth - from.depth) * progress;
    result.start = from.start + (to.start - from.start) * progress;
    result.end = from.end + (to.end - from.end) * progress;
    result.alpha = from.alpha + (to.alpha - from.alpha) * progress;
    return result;
}

std::vector<DisplaySegment> displaySegments(const std::vector<DiskCore::ChartSegment>& segments,
                                            const DiskCore::FileTree* tree) {
    std::vector<DisplaySegment> result;
    result.reserve(segments.size());
    for (const DiskCore::ChartSegment& segment : segments) {
        DisplaySegment shown;
        shown.key = segment.key();
        shown.node = segment.node;
        shown.isOther = segment.isOther;
        // A remainder is always kind `other`; without a tree, or with a node outside its range,
        // the default kind `file` stays.
        if (segment.isOther)
            shown.kind = DiskCore::NodeKind::other;
        else if (tree && segment.node >= 0 && segment.node < tree->count())
            shown.kind = tree->kind(segment.node);
        shown.colorIndex = segment.colorIndex;
        shown.depth = static_cast<double>(segment.depth);
        shown.start = segment.start;
        shown.end = segment.end;
        // At rest every segment is fully opaque.
        shown.alpha = 1;
        result.push_back(shown);
    }
    return result;
}
