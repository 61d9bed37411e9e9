#include "core/ChartSlice.h"

#include <algorithm>
#include <numbers>

namespace DiskCore {

namespace {

// Above this many children left over, the rest of a folder is summed in one
// sweep over all its children.
constexpr std::size_t sweepAbove = 4096;

// A segment of the ring being built whose children make up the next ring.
struct Parent {
    NodeIndex node;
    double start;
    double end;
    std::int64_t segment; // -1 for the focus
    std::int64_t colorIndex;
};

class SliceBuilder {
public:
    SliceBuilder(FileTree& tree, ChartSlice& slice, double minAngle)
        : tree_(tree), slice_(slice), minAngle_(minAngle) {}

    // Appends P's children to ring `depth`; folders among them join `next`.
    void layOut(const Parent& p, std::int64_t depth, bool descend, std::vector<Parent>& next) {
        const std::uint64_t s = tree_.size(p.node);
        if (s == 0)
            return;
        const auto total = static_cast<double>(s);
        const double span = p.end - p.start;
        double cursor = p.start;
        const std::vector<NodeIndex>& children = tree_.sortedChildren(p.node);
        std::size_t k = 0;
        std::uint64_t drawn = 0;
        for (; k < children.size(); ++k) {
            const NodeIndex c = children[k];
            const std::uint64_t size = tree_.size(c);
            const double angle = static_cast<double>(size) * span / total;
            // A child of size 0 is never drawn, whatever the least angle.
            if (angle < minAngle_ || size == 0)
                break;
            const double start = cursor;
            // Rounding can carry the sum of the angles a few ulps past the
            // parent's end; clamping keeps every ring inside its parent.
            cursor = std::min(cursor + angle, p.end);
            drawn += size;
            const std::int64_t color = colorFor(p, depth);
            const std::int64_t index =
                append({c, false, depth, start, cursor, size, 1, color, p.segment});
            if (descend && tree_.isDirectory(c))
                next.push_back({c, start, cursor, index, color});
        }
        // The rest are merged into one segment. In a large folder they are
        // summed in the tree's order, which reads the sizes in one sweep
        // instead of in size order all over memory, less what was drawn.
        std::uint64_t rest = 0;
        std::int64_t merged = 0;
        const auto add = [&](NodeIndex child) {
            const std::uint64_t size = tree_.size(child);
            rest += size;
            merged += size != 0 ? 1 : 0;
        };
        if (children.size() - k > sweepAbove) {
            for (const NodeIndex child : tree_.children(p.node))
                add(child);
            rest -= drawn;
            merged -= static_cast<std::int64_t>(k);
        } else {
            for (; k < children.size(); ++k)
                add(children[k]);
        }
        if (rest > 0) {
            const double end = std::min(cursor + span * static_cast<double>(rest) / total, p.end);
            append({p.node, true, depth, cursor, end, rest, merged, colorFor(p, depth), p.segment});
        }
    }

private:
    // Ring 1 numbers its segments in angular order; deeper rings inherit.
    std::int64_t colorFor(const Parent& p, std::int64_t depth) const {
        return depth == 1 ? static_cast<std::int64_t>(slice_.rings[0].size()) : p.colorIndex;
    }

    std::int64_t append(const ChartSegment& segment) {
        const auto index = static_cast<std::int64_t>(slice_.segments.size());
        slice_.segments.push_back(segment);
        slice_.rings.back().push_back(index);
        return index;
    }

    FileTree& tree_;
    ChartSlice& slice_;
    double minAngle_;
};

} // namespace

ChartSlice ChartSlice::make(FileTree& tree, NodeIndex focus, std::int64_t maxDepth,
                            double minAngle) {
    ChartSlice slice;
    slice.focus = focus;
    slice.focusSize = tree.size(focus);
    slice.maxDepth = maxDepth;
    const std::int64_t lastRing = std::max<std::int64_t>(1, maxDepth);
    SliceBuilder builder(tree, slice, minAngle);
    std::vector<Parent> frontier{{focus, 0.0, 2 * std::numbers::pi, -1, 0}};
    for (std::int64_t depth = 1;; ++depth) {
        slice.rings.emplace_back();
        std::vector<Parent> next;
        for (const Parent& p : frontier)
            builder.layOut(p, depth, depth < maxDepth, next);
        if (next.empty() || depth >= lastRing)
            break;
        frontier = std::move(next);
    }
    return slice;
}

std::optional<std::int64_t> ChartSlice::segmentIndex(std::int64_t depth, double angle) const {
    if (depth < 1 || depth > static_cast<std::int64_t>(rings.size()))
        return std::nullopt;
    const std::vector<std::int64_t>& ring = rings[static_cast<std::size_t>(depth - 1)];
    // The last segment whose start is at or before the angle.
    const auto after =
        std::upper_bound(ring.begin(), ring.end(), angle, [this](double a, std::int64_t index) {
            return a < segments[static_cast<std::size_t>(index)].start;
        });
    if (after == ring.begin())
        return std::nullopt;
    const std::int64_t index = *std::prev(after);
    if (angle < segments[static_cast<std::size_t>(index)].end)
        return index;
    return std::nullopt;
}

} // namespace DiskCore
