/*
 * Tests for ChartSlice::make, which turns a FileTree focus into rings of angular segments, and for
 * the child ordering it relies on. Each test builds a small tree with the TestTree helpers, slices
 * it and checks the results. The checks cover segment angles, remainder segments that merge
 * children below the least angle, ring limits, colour and parent inheritance, hit-testing through
 * segmentIndex, and slices after nodes leave the tree. Several cases pin exact floating-point
 * clamping, so a ring's last segment cannot pass its parent's end. The last test compares
 * sortedChildren with a plain stable sort by size, then name bytes.
 */
#include "core/ChartSlice.h"
#include "tests/support/TreeBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <random>

using namespace DiskCore;
using namespace TestTree;

namespace {

// Angles are in radians, and a focus of nonzero size is laid out from 0 up to this value.
constexpr double fullTurn = 2 * std::numbers::pi;
// The slice's default least angle, also used as the unit that tests multiply.
constexpr double oneDegree = ChartSlice::defaultMinAngle;

// Slices at the node that focus names, where the empty string is the root. Unless a test overrides
// them, it uses four rings and the default least angle.
ChartSlice sliceOf(BuiltTree& t, const std::string& focus = "", std::int64_t maxDepth = 4,
                   double minAngle = oneDegree) {
    return ChartSlice::make(*t.tree, t[focus], maxDepth, minAngle);
}

// Ring depth counts from 1, so ring 1 is slice.rings[0]; at() throws if that ring does not exist.
std::vector<NodeIndex> nodesOfRing(const ChartSlice& slice, std::size_t depth) {
    std::vector<NodeIndex> nodes;
    for (const std::int64_t index : slice.rings.at(depth - 1))
        nodes.push_back(slice.segments[static_cast<std::size_t>(index)].node);
    return nodes;
}

// An empty tree and a tree of zero-byte files both leave the focus at size 0. The slice then has
// no segments but still holds one empty ring.
TEST(ChartSlice, FocusOfSizeZeroIsEmpty) {
    const std::vector<std::vector<Entry>> cases{
        {},
        {file("empty", 0), dir("hollow", {file("nothing", 0)})},
    };
    for (const auto& entries : cases) {
        BuiltTree t = build(entries);
        const ChartSlice slice = sliceOf(t);
        EXPECT_TRUE(slice.isEmpty());
        EXPECT_EQ(slice.focusSize, 0u);
        EXPECT_EQ(slice.rings, (std::vector<std::vector<std::int64_t>>{{}}));
    }
}

TEST(ChartSlice, TinyChildrenMergeIntoOneRemainder) {
    // 7190 of 7200 bytes cover 359.5°; ten 1-byte files (0.05° each) and ten
    // empty files follow.
    std::vector<Entry> entries{file("big", 7190)};
    for (int i = 0; i < 10; ++i) {
        entries.push_back(file("one" + std::to_string(i), 1));
        entries.push_back(file("zero" + std::to_string(i), 0));
    }
    BuiltTree t = build(entries);
    const ChartSlice slice = sliceOf(t);

    // Only big and one remainder appear: the zero-byte files are in neither segment.
    ASSERT_EQ(slice.segments.size(), 2u);
    const ChartSegment& big = slice.segments[0];
    EXPECT_EQ(big.node, t["big"]);
    EXPECT_FALSE(big.isOther);
    EXPECT_DOUBLE_EQ(big.end, fullTurn * 7190 / 7200);
    // The remainder is owned by the root, and its key is minus the root index minus one, which
    // must be -1. It takes the next colour after big and has no parent segment.
    const ChartSegment& rest = slice.segments[1];
    EXPECT_TRUE(rest.isOther);
    EXPECT_EQ(rest.node, FileTree::root);
    EXPECT_EQ(rest.key(), -1);
    EXPECT_EQ(rest.size, 10u);
    EXPECT_EQ(rest.mergedCount, 10);
    EXPECT_EQ(rest.start, big.end);
    // Rounding must not carry the remainder past the full turn, yet it must reach it within 1e-12.
    EXPECT_LE(rest.end, fullTurn);
    EXPECT_NEAR(rest.end, fullTurn, 1e-12);
    EXPECT_EQ(rest.colorIndex, 1);
    EXPECT_EQ(rest.parentSegment, -1);
}

TEST(ChartSlice, RemainderOfAFolderWithThousandsOfTinyChildren) {
    // Few and many leftovers are summed differently; removed children count
    // in neither.
    for (const int tiny : {10, 5000}) {
        // big is 719 times the count of tiny files, so each 1-byte file takes 2π/(720·tiny) of the
        // 720·tiny total, under the least angle in both rounds.
        std::vector<Entry> entries{file("big", 719u * static_cast<std::uint64_t>(tiny))};
        for (int i = 0; i < tiny; ++i) {
            entries.push_back(file("one" + std::to_string(i), 1));
            entries.push_back(file("zero" + std::to_string(i), 0));
        }
        BuiltTree t = build(entries);
        // Removing one3 and one7 must lower both size and mergedCount by two, so removed nodes are
        // skipped rather than summed.
        const std::vector<NodeIndex> gone{t["one3"], t["one7"]};
        t.tree->remove(gone);
        const ChartSlice slice = sliceOf(t);
        ASSERT_EQ(slice.segments.size(), 2u) << tiny;
        EXPECT_TRUE(slice.segments[1].isOther);
        EXPECT_EQ(slice.segments[1].size, static_cast<std::uint64_t>(tiny - 2)) << tiny;
        EXPECT_EQ(slice.segments[1].mergedCount, tiny - 2) << tiny;
    }
}

TEST(ChartSlice, RemainderIsClampedToItsParentsEnd) {
    // In doubles, 98405·2π/s + 2π·9/s exceeds 2π by one unit in the last place.
    BuiltTree t = build(files({98405, 5, 4}));
    const ChartSlice slice = sliceOf(t);
    ASSERT_EQ(slice.segments.size(), 2u);
    EXPECT_TRUE(slice.segments[1].isOther);
    // This is compared exactly, with no tolerance: the clamp sets the remainder's end to the
    // parent's end.
    EXPECT_EQ(slice.segments[1].end, fullTurn);
}

TEST(ChartSlice, LastChildIsClampedToItsParentsEnd) {
    // In doubles, the four angles add up to one ulp more than 2π.
    BuiltTree t = build(files({17, 14, 13, 6}));
    const ChartSlice slice = sliceOf(t);
    ASSERT_EQ(slice.segments.size(), 4u);
    EXPECT_EQ(slice.segments[3].end, fullTurn);
    // The double just below the full turn still hits the last segment, so the clamp leaves no gap
    // at the end of ring 1.
    EXPECT_EQ(slice.segmentIndex(1, std::nextafter(fullTurn, 0.0)), 3);
}

TEST(ChartSlice, LeastAngleBoundary) {
    struct Case {
        double minAngle;
        std::size_t segments;
        bool lastIsOther;
    };
    const double exact = 1.0 * fullTurn / 360.0; // the angle of the 1-byte file
    // With 360 bytes in total, the 1-byte file is shown on its own while the least angle is at or
    // below its angle. At the next double above, it becomes a one-member remainder. A least angle
    // of 0 also shows it on its own.
    for (const Case& c :
         {Case{exact, 2, false}, Case{std::nextafter(exact, 1.0), 2, true}, Case{0.0, 2, false}}) {
        BuiltTree t = build(files({359, 1, 0, 0}));
        const ChartSlice slice = sliceOf(t, "", 4, c.minAngle);
        ASSERT_EQ(slice.segments.size(), c.segments) << c.minAngle;
        EXPECT_EQ(slice.segments.back().isOther, c.lastIsOther) << c.minAngle;
        EXPECT_EQ(slice.segments.back().size, 1u) << "empty files are never shown nor merged";
    }
}

TEST(ChartSlice, RingLimit) {
    // A chain of five folders ending in a file: six rings when nothing limits them.
    const auto chain = [] {
        return std::vector<Entry>{
            dir("d1", {dir("d2", {dir("d3", {dir("d4", {dir("d5", {file("end.bin", 9)})})})})})};
    };
    struct Case {
        std::int64_t maxDepth;
        std::size_t rings;
    };
    // maxDepth at or below 1 still gives one ring, 10 stops at the six levels the chain has, and
    // maxDepth is stored as given, even when negative. Each ring holds one segment because every
    // level has one child.
    for (const Case& c :
         {Case{-3, 1}, Case{0, 1}, Case{1, 1}, Case{2, 2}, Case{4, 4}, Case{10, 6}}) {
        BuiltTree t = build(chain());
        const ChartSlice slice = sliceOf(t, "", c.maxDepth);
        EXPECT_EQ(slice.maxDepth, c.maxDepth);
        EXPECT_EQ(slice.rings.size(), c.rings) << c.maxDepth;
        EXPECT_EQ(slice.segments.size(), c.rings) << c.maxDepth;
        EXPECT_EQ(slice.segments.back().depth, static_cast<std::int64_t>(c.rings));
    }
}

TEST(ChartSlice, ColoursAndParentsFollowTheFirstRing) {
    // Ring 1 in angular order: A (90), B (40), c (20), then the remainder of the
    // tiny files. A's own tiny files form a remainder in ring 2.
    BuiltTree t = build({dir("B", {file("b1", 40)}), file("c", 20),
                         dir("A", {file("a1", 60), file("a2", 30), file("a3", 0)}),
                         dir("A2", {file("speck", 0)}), file("t1", 1), file("t2", 1)});
    // A: 90 of 152 bytes; the 1-byte files (2.4° together) merge only when
    // they fall under the least angle, so use 3°.
    const ChartSlice slice = sliceOf(t, "", 4, 3 * oneDegree);

    // Ring 1 is sorted by size, not by build order; the trailing 0 is the root, which owns the
    // remainder of t1 and t2. A2 holds only an empty file, so it gets no segment.
    ASSERT_EQ(slice.rings.size(), 2u);
    EXPECT_EQ(nodesOfRing(slice, 1), (std::vector<NodeIndex>{t["A"], t["B"], t["c"], 0}));
    std::vector<std::int64_t> ring1Colours;
    for (const std::int64_t index : slice.rings[0])
        ring1Colours.push_back(slice.segments[static_cast<std::size_t>(index)].colorIndex);
    // Ring-1 segments take colours 0, 1, 2, 3 in angular order, including the remainder.
    EXPECT_EQ(ring1Colours, (std::vector<std::int64_t>{0, 1, 2, 3}));
    EXPECT_TRUE(slice.segments[3].isOther);
    EXPECT_EQ(slice.segments[3].mergedCount, 2);

    // a3 has zero bytes and gets no segment, so ring 2 holds A's two files, then B's file.
    EXPECT_EQ(nodesOfRing(slice, 2), (std::vector<NodeIndex>{t["A/a1"], t["A/a2"], t["B/b1"]}));
    // Every ring-2 segment points back to the ring-1 segment of its tree parent and inherits that
    // segment's colour.
    for (const std::int64_t index : slice.rings[1]) {
        const ChartSegment& s = slice.segments[static_cast<std::size_t>(index)];
        const ChartSegment& parent = slice.segments[static_cast<std::size_t>(s.parentSegment)];
        EXPECT_EQ(t.tree->parent(s.node), parent.node);
        EXPECT_EQ(s.colorIndex, parent.colorIndex);
        EXPECT_EQ(s.depth, 2);
    }
}

TEST(ChartSlice, DeeperRemainderBelongsToItsParent) {
    // A and b both hold 1002 of 2004 bytes, and A sorts first by name bytes, so A is segment 0.
    // Each 1-byte file takes about 0.18°, so the two merge into a ring-2 remainder owned by A.
    BuiltTree t =
        build({dir("A", {file("big", 1000), file("tiny1", 1), file("tiny2", 1)}), file("b", 1002)});
    const ChartSlice slice = sliceOf(t);
    ASSERT_EQ(slice.rings.size(), 2u);
    ASSERT_EQ(slice.rings[1].size(), 2u);
    const ChartSegment& rest = slice.segments[static_cast<std::size_t>(slice.rings[1][1])];
    EXPECT_TRUE(rest.isOther);
    EXPECT_EQ(rest.node, t["A"]);
    EXPECT_EQ(rest.key(), -static_cast<std::int64_t>(t["A"]) - 1);
    EXPECT_EQ(rest.mergedCount, 2);
    EXPECT_EQ(rest.parentSegment, 0);
    EXPECT_EQ(rest.colorIndex, slice.segments[0].colorIndex);
}

TEST(ChartSlice, KeysAndSpans) {
    // key() is the node index for a real segment and minus the node minus one for a remainder, so
    // node 5 (key 5) and its remainder (key -6) cannot collide. span() is end minus start: 1.25 -
    // 0.5 = 0.75.
    ChartSegment node{5, false, 1, 0.5, 1.25, 10, 1, 0, -1};
    ChartSegment rest = node;
    rest.isOther = true;
    EXPECT_EQ(node.key(), 5);
    EXPECT_EQ(rest.key(), -6);
    EXPECT_EQ(node.span(), 0.75);
    EXPECT_NE(node, rest);
}

// Every segment lies inside its parent's span and every ring is in angular
// order, also with sizes whose angles do not add up exactly in doubles.
TEST(ChartSlice, SegmentsNestInsideTheirParents) {
    // A fixed seed builds the same random tree on every run.
    std::mt19937 random(12345);
    const auto next = [&random] { return random(); };
    std::function<std::vector<Entry>(int)> level = [&](int depth) {
        std::vector<Entry> entries;
        // Each folder holds 2 to 10 entries, and about a third become subfolders down to depth 5.
        // About one file in seven gets 0 to 4 bytes, so zero and tiny files mix with files of up
        // to 100003 bytes.
        const int n = 2 + static_cast<int>(next() % 9);
        for (int i = 0; i < n; ++i) {
            const std::string name = "n" + std::to_string(i);
            if (depth < 5 && next() % 3 == 0)
                entries.push_back(dir(name, level(depth + 1)));
            else
                entries.push_back(file(name, next() % 7 == 0 ? next() % 5 : 1 + next() % 100003));
        }
        return entries;
    };
    BuiltTree t = build(level(0));
    const ChartSlice slice = sliceOf(t, "", 6);

    // Guards that the random tree is deep enough for the nesting checks to mean something.
    ASSERT_GE(slice.rings.size(), 3u);
    for (std::size_t d = 0; d < slice.rings.size(); ++d) {
        double previousEnd = 0;
        for (const std::int64_t index : slice.rings[d]) {
            const ChartSegment& s = slice.segments[static_cast<std::size_t>(index)];
            EXPECT_EQ(s.depth, static_cast<std::int64_t>(d + 1));
            // Segments within a ring may leave gaps but cannot overlap or run backwards.
            EXPECT_GE(s.start, previousEnd);
            EXPECT_LE(s.start, s.end);
            previousEnd = s.end;
            if (!s.isOther) {
                EXPECT_EQ(s.size, t.tree->size(s.node));
            }
            // Ring-1 segments have no parent segment and only need to stay within the full turn.
            if (s.parentSegment < 0) {
                EXPECT_LE(s.end, fullTurn);
                continue;
            }
            const ChartSegment& p = slice.segments[static_cast<std::size_t>(s.parentSegment)];
            EXPECT_GE(s.start, p.start);
            EXPECT_LE(s.end, p.end);
            EXPECT_EQ(p.depth, s.depth - 1);
        }
    }
}

TEST(ChartSlice, CachedCallAndRemoval) {
    BuiltTree t = build({dir("A", {file("a1", 50), file("a2", 25)}), file("b", 25)});
    const ChartSlice first = sliceOf(t);
    // A repeated call on an unchanged tree must give an equal slice.
    EXPECT_EQ(sliceOf(t), first);

    const NodeIndex a1 = t["A/a1"];
    t.tree->remove(std::span(&a1, 1));
    const ChartSlice after = sliceOf(t, "", 4);
    // After a1 is removed, the focus drops to 50 bytes. A and b tie at 25, and A sorts first by
    // name bytes.
    EXPECT_EQ(after.focusSize, 50u);
    EXPECT_EQ(nodesOfRing(after, 1), (std::vector<NodeIndex>{t["A"], t["b"]}));
    EXPECT_EQ(nodesOfRing(after, 2), (std::vector<NodeIndex>{t["A/a2"]}));
    // A holds 25 of 50 bytes, half the circle.
    EXPECT_DOUBLE_EQ(after.segments[0].span(), std::numbers::pi);
}

TEST(ChartSlice, FocusBelowTheRoot) {
    BuiltTree t = build({dir("A", {dir("B", {file("x", 3), file("y", 1)})}), file("z", 100)});
    // With A as focus, z lies outside and is ignored. Ring 1 is B alone, and x takes 3 of 4 bytes,
    // ending at three quarters of the turn.
    const ChartSlice slice = sliceOf(t, "A");
    EXPECT_EQ(slice.focus, t["A"]);
    EXPECT_EQ(slice.focusSize, 4u);
    EXPECT_EQ(nodesOfRing(slice, 1), (std::vector<NodeIndex>{t["A/B"]}));
    EXPECT_EQ(nodesOfRing(slice, 2), (std::vector<NodeIndex>{t["A/B/x"], t["A/B/y"]}));
    EXPECT_DOUBLE_EQ(slice.segments[1].end, fullTurn * 3 / 4);
}

TEST(ChartSlice, SegmentIndex) {
    // Ring 1: A [0, π), b [π, 3π/2), c [3π/2, 2π). Ring 2: A's only file fills [0, π).
    BuiltTree t = build({file("b", 1), dir("A", {file("a", 2)}), file("c", 1)});
    const ChartSlice slice = sliceOf(t);
    constexpr double pi = std::numbers::pi;
    struct Case {
        std::int64_t depth;
        double angle;
        std::optional<std::int64_t> expected;
    };
    // Segments are half-open [start, end). Depth 0, depths past the last ring, angles outside [0,
    // 2π) and NaN all give no segment. Indices count through segments, where ring 2's file follows
    // ring 1's three.
    for (const Case& c : {
             Case{1, 0, 0},
             Case{1, pi / 2, 0},
             Case{1, pi, 1}, // the end of A is the start of b
             Case{1, 1.5 * pi, 2},
             Case{1, std::nextafter(fullTurn, 0.0), 2},
             Case{1, fullTurn, std::nullopt},
             Case{1, -0.1, std::nullopt},
             Case{2, 0.5, 3},
             Case{2, 1.5 * pi, std::nullopt}, // gap beside a file of ring 1
             Case{0, 1.0, std::nullopt},
             Case{3, 1.0, std::nullopt},
             Case{1, std::nan(""), std::nullopt},
         }) {
        EXPECT_EQ(slice.segmentIndex(c.depth, c.angle), c.expected)
            << "depth " << c.depth << " angle " << c.angle;
    }
}

// The slice lays children out in display order; the sort behind it takes
// shortcuts on large folders (radix passes on packed keys), so compare it with
// the plain stable sort on folders full of ties and shared name prefixes.
TEST(SortedChildren, MatchesAStableSortOnLargeFolders) {
    std::mt19937 random(7);
    const auto next = [&random] { return random(); };
    // The stems include an empty name, a name that is a prefix of another, an embedded NUL, long
    // shared prefixes and bytes above 0x7F. With these, many names tie or differ only late or in
    // bytes where signed and unsigned order disagree.
    const std::vector<std::string> stems{"",
                                         "a",
                                         "B",
                                         "abcdefgh",
                                         "abcdefghi",
                                         std::string("abcdefgh\0", 9),
                                         "IMG_",
                                         "IMG_00000000_",
                                         "IMG_00000000_00000000_",
                                         "\xC3\xA9t\xC3\xA9",
                                         "\xFF\xFE"};
    // The largest is sorted on several threads.
    for (const std::size_t count : {100u, 3000u, 40000u, 200000u}) {
        std::vector<Entry> entries;
        for (std::size_t i = 0; i < count; ++i) {
            std::string name = stems[next() % stems.size()];
            if (next() % 4 != 0)
                name += std::to_string(next() % 50);
            // Five sizes, several repeated, so most ties fall through to the name comparison; 1 <<
            // 40 and random multiples of 4096 add large values.
            const std::uint64_t sizes[] = {0, 4096, 8192, std::uint64_t{1} << 40,
                                           std::uint64_t{next()} * 4096};
            entries.push_back(file(std::move(name), sizes[next() % 5]));
        }
        BuiltTree t = build(std::move(entries));
        FileTree& tree = *t.tree;
        std::vector<NodeIndex> gone;
        // Removes every 97th node, so both orders are taken over a folder that has removed
        // children.
        for (NodeIndex n = 1; n < tree.count(); n += 97)
            gone.push_back(n);
        tree.remove(gone);

        std::vector<NodeIndex> expected = tree.children(FileTree::root);
        // The reference order puts larger sizes first, then compares names as unsigned bytes.
        // stable_sort keeps child order when both size and name tie.
        std::stable_sort(expected.begin(), expected.end(), [&tree](NodeIndex a, NodeIndex b) {
            if (tree.size(a) != tree.size(b))
                return tree.size(a) > tree.size(b);
            const std::string_view na = tree.nameBytes(a), nb = tree.nameBytes(b);
            return std::lexicographical_compare(
                na.begin(), na.end(), nb.begin(), nb.end(), [](char x, char y) {
                    return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
                });
        });
        const std::vector<NodeIndex>& sorted = tree.sortedChildren(FileTree::root);
        EXPECT_EQ(sorted, expected) << count << " children";

        // The order a binary search uses to find a child's place is the same.
        const auto before = [&tree](NodeIndex a, NodeIndex b) { return tree.sortsBefore(a, b); };
        // sortsBefore must be a strict order that agrees with the result: each child sorts before
        // the next and not the reverse.
        for (std::size_t i = 1; i < sorted.size(); ++i) {
            ASSERT_TRUE(before(sorted[i - 1], sorted[i]) && !before(sorted[i], sorted[i - 1]))
                << count << " children, place " << i;
        }
        // The step grows by i/8 to keep the binary-search check short on 200000 children; each
        // sampled child must be found at its own index.
        for (std::size_t i = 0; i < sorted.size(); i += 1 + i / 8) {
            ASSERT_EQ(std::lower_bound(sorted.begin(), sorted.end(), sorted[i], before) -
                          sorted.begin(),
                      std::ptrdiff_t(i))
                << count << " children";
        }
    }
}

} // namespace
