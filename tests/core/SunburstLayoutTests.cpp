/*
 * Checks the geometry of SunburstLayout: how a radius and a ring count split into a centre disc
 * and equal rings, the inner and outer radius of each ring, the clockwise angle measured from the
 * top, and hit testing of a point against a ChartSlice built from a small tree. Non-finite
 * coordinates and layouts with broken fields are fed in to show that hitTest then answers none or
 * center and never a segment.
 */
#include "core/SunburstLayout.h"
#include "tests/support/TreeBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <ostream>

using namespace DiskCore;
using namespace TestTree;

namespace DiskCore {
// gtest calls PrintTo to show a Hit in failure messages; without it, a mismatch would print as raw
// bytes.
void PrintTo(const SunburstLayout::Hit& hit, std::ostream* os) {
    switch (hit.kind) {
    case SunburstLayout::Hit::Kind::segment:
        *os << "segment(" << hit.index << ")";
        break;
    case SunburstLayout::Hit::Kind::center:
        *os << "center";
        break;
    case SunburstLayout::Hit::Kind::none:
        *os << "none";
        break;
    }
}
} // namespace DiskCore

namespace {

using Hit = SunburstLayout::Hit;
constexpr double pi = std::numbers::pi;
constexpr double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

TEST(SunburstLayout, DiscTakesAQuarterAndRingsShareTheRest) {
    struct Case {
        double radius;
        std::int64_t maxDepth;
        double centerRadius, ringWidth;
        std::int64_t rings;
    };
    // The disc takes 24% of the radius (100 gives 24, 40 gives 9.6), and the other 76% is shared
    // evenly by the rings: 4 rings on 100 are 19 wide, and 2 rings on 40 are 15.2 wide. A depth of
    // zero or below is raised to one ring of 76.
    for (const Case& c : {Case{100, 4, 24, 19, 4}, Case{100, 0, 24, 76, 1},
                          Case{100, -2, 24, 76, 1}, Case{40, 2, 9.6, 15.2, 2}}) {
        const SunburstLayout layout(c.radius, c.maxDepth);
        EXPECT_DOUBLE_EQ(layout.centerRadius, c.centerRadius);
        EXPECT_DOUBLE_EQ(layout.ringWidth, c.ringWidth);
        EXPECT_EQ(layout.maxDepth, c.rings);
    }
}

TEST(SunburstLayout, Radii) {
    const SunburstLayout layout(100, 4);
    EXPECT_DOUBLE_EQ(layout.innerRadius(1), layout.centerRadius);
    // Ring n runs from 24 + 19(n − 1) to 24 + 19n, so ring 1 ends at 43.
    EXPECT_DOUBLE_EQ(layout.outerRadius(1), 43);
    // A fractional depth interpolates: 2.5 starts at 24 + 19 × 1.5 = 52.5.
    EXPECT_DOUBLE_EQ(layout.innerRadius(2.5), 52.5);
    EXPECT_DOUBLE_EQ(layout.outerRadius(4), 100);
    // Negative or NaN depths give a radius of 0, never a negative or NaN value.
    EXPECT_EQ(layout.innerRadius(-5), 0);
    EXPECT_EQ(layout.outerRadius(-5), 0);
    EXPECT_EQ(layout.outerRadius(nan), 0);
}

TEST(SunburstLayout, AngleStartsAtTheTopAndGrowsClockwise) {
    struct Case {
        double dx, dy, expected;
    };
    // dx points right and dy points up, so (1, 0) is a quarter turn clockwise from the top and
    // (−1, 1) is seven eighths of a turn; the origin gives 0.
    for (const Case& c : {Case{0, 1, 0}, Case{1, 0, pi / 2}, Case{0, -1, pi}, Case{-1, 0, 1.5 * pi},
                          Case{1, 1, pi / 4}, Case{-1, 1, 1.75 * pi}, Case{0, 0, 0}}) {
        EXPECT_DOUBLE_EQ(SunburstLayout::angle(c.dx, c.dy), c.expected)
            << "dx " << c.dx << " dy " << c.dy;
    }
    // Just left of the top: atan2 gives a tiny negative angle that would round
    // to 2π itself; the answer stays below a full turn.
    const double a = SunburstLayout::angle(-1e-300, 1);
    EXPECT_LT(a, 2 * pi);
    EXPECT_GT(a, 6.28);
}

// A four-ring layout of radius 100 (disc 24, rings 19 wide) over a slice whose
// first ring is A [0, π) and b [π, 2π), and whose second ring holds only A's
// file a [0, π).
struct HitCase {
    double dx, dy;
    Hit expected;
};

TEST(SunburstLayout, HitTest) {
    BuiltTree t = build({dir("A", {file("a", 1)}), file("b", 1)});
    const ChartSlice slice = ChartSlice::make(*t.tree, FileTree::root, 4);
    // Segments are ordered ring by ring, so index 2 is a in ring 2.
    ASSERT_EQ(slice.segments.size(), 3u); // A, b, a
    const SunburstLayout layout(100, 4);
    for (const HitCase& c : {
             // The disc's edge at 24 counts as centre, ring 1's outer edge at 43 counts as ring 2,
             // and 100 counts as outside; non-finite points hit nothing.
             HitCase{0, 0, Hit::center()},
             HitCase{24, 0, Hit::center()},        // on the disc's edge
             HitCase{0, 24.001, Hit::segment(0)},  // ring 1, at the top
             HitCase{30, 0, Hit::segment(0)},      // ring 1, right
             HitCase{-30, 0, Hit::segment(1)},     // ring 1, left
             HitCase{0, -42.999, Hit::segment(1)}, // ring 1, bottom
             HitCase{43, 0, Hit::segment(2)},      // on the border: ring 2
             HitCase{-50, 0, Hit::none()},         // ring 2 has nothing left of the top
             HitCase{70, 0, Hit::none()},          // ring 3 is empty
             HitCase{99.999, 0, Hit::none()},      // ring 4 is empty
             HitCase{100, 0, Hit::none()},         // on the outer edge: outside
             HitCase{0, 1e200, Hit::none()},       // far outside
             HitCase{inf, 0, Hit::none()},
             HitCase{nan, 1, Hit::none()},
             HitCase{1, -inf, Hit::none()},
         }) {
        EXPECT_EQ(layout.hitTest(c.dx, c.dy, slice), c.expected) << "dx " << c.dx << " dy " << c.dy;
    }
}

TEST(SunburstLayout, RingBordersBelongToTheOuterRing) {
    // A chain of nested folders puts one segment in each ring, indexed by depth minus one.
    BuiltTree t = build({dir("A", {dir("B", {dir("C", {file("d", 1)})})})});
    const ChartSlice slice = ChartSlice::make(*t.tree, FileTree::root, 4);
    ASSERT_EQ(slice.rings.size(), 4u);
    const SunburstLayout layout(100, 4);
    for (std::int64_t depth = 1; depth <= 4; ++depth) {
        const double r = layout.innerRadius(static_cast<double>(depth));
        // At depth 1 the inner radius is the disc's edge, which still counts as the centre; every
        // deeper border goes to the outer ring.
        const Hit expected = depth == 1 ? Hit::center() : Hit::segment(depth - 1);
        EXPECT_EQ(layout.hitTest(r, 0, slice), expected) << depth;
        EXPECT_EQ(layout.hitTest(r + 1, 0, slice), Hit::segment(depth - 1)) << depth;
    }
}

TEST(SunburstLayout, DegenerateLayoutsFindOnlyTheDisc) {
    BuiltTree t = build({file("a", 1)});
    const ChartSlice slice = ChartSlice::make(*t.tree, FileTree::root, 4);
    struct Case {
        SunburstLayout layout;
        double dx;
        Hit expected;
    };
    // Each layout has one field overwritten after construction with zero, a negative value, NaN or
    // infinity.
    SunburstLayout zeroWidth(100, 4);
    zeroWidth.ringWidth = 0;
    SunburstLayout negativeWidth(100, 4);
    negativeWidth.ringWidth = -19;
    SunburstLayout nanWidth(100, 4);
    nanWidth.ringWidth = nan;
    SunburstLayout infiniteWidth(100, 4);
    infiniteWidth.ringWidth = inf;
    SunburstLayout noRings(100, 4);
    noRings.maxDepth = 0;
    SunburstLayout nanCenter(100, 4);
    nanCenter.centerRadius = nan;
    for (const Case& c : {
             // Only a point inside a finite disc can be the centre: a NaN centre misses even the
             // origin, radius 0 leaves the origin alone as the centre, and a default layout finds
             // nothing at 1.
             Case{zeroWidth, 30, Hit::none()},
             Case{zeroWidth, 10, Hit::center()},
             Case{negativeWidth, 30, Hit::none()},
             Case{nanWidth, 30, Hit::none()},
             Case{infiniteWidth, 30, Hit::none()},
             Case{noRings, 30, Hit::none()},
             Case{nanCenter, 30, Hit::none()},
             Case{nanCenter, 0, Hit::none()},
             Case{SunburstLayout(0, 4), 0, Hit::center()},
             Case{SunburstLayout(0, 4), 1, Hit::none()},
             Case{SunburstLayout(), 1, Hit::none()},
         }) {
        EXPECT_EQ(c.layout.hitTest(c.dx, 0, slice), c.expected)
            << "centre " << c.layout.centerRadius << " width " << c.layout.ringWidth << " rings "
            << c.layout.maxDepth << " dx " << c.dx;
    }
}

} // namespace
