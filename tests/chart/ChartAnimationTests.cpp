// The morph between slices: which segment starts where, the easing, and the
// timer that runs only while a morph does.
#include "chart/ChartAnimation.h"
#include "tests/support/TreeBuilder.h"

#include <gtest/gtest.h>

#include <numbers>

using namespace TestTree;
using DiskCore::ChartSlice;
using DiskCore::NodeIndex;

namespace {

constexpr double fullCircle = 2 * std::numbers::pi;

class ChartMorph : public ::testing::Test {
protected:
    ChartMorph()
        : built(build({dir("A", {dir("A1", {dir("A1a", {dir("A1a1", {file("f", 400)})})}),
                                 file("a2", 200)}),
                       dir("B", {file("b1", 300)}), file("c", 100)})),
          tree(*built.tree), animation([this] { return now; }) {}

    ChartSlice sliceOf(const std::string& path) { return ChartSlice::make(tree, built[path], 4); }
    void show(const std::string& path, std::optional<std::string> previous, bool animated) {
        std::optional<NodeIndex> previousFocus;
        if (previous)
            previousFocus = built[*previous];
        animation.apply(sliceOf(path).segments, &tree, previousFocus, animated);
    }
    // The start (from) and end (to) frames of the node's segment in the running morph.
    std::pair<DisplaySegment, DisplaySegment> morphOf(const std::string& path) const {
        const NodeIndex node = built[path];
        for (std::size_t i = 0; i < animation.to().size(); ++i) {
            if (animation.to()[i].node == node && !animation.to()[i].isOther)
                return {animation.from()[i], animation.to()[i]};
        }
        ADD_FAILURE() << "no morph for " << path;
        return {};
    }
    DisplaySegment shownNow(const std::string& path) {
        for (const DisplaySegment& segment : animation.currentSegments()) {
            if (segment.node == built[path] && !segment.isOther)
                return segment;
        }
        ADD_FAILURE() << "not shown: " << path;
        return {};
    }

    BuiltTree built;
    DiskCore::FileTree& tree;
    double now = 10;
    ChartAnimation animation;
};

TEST_F(ChartMorph, EasedProgressAtChosenTimes) {
    const std::pair<double, double> cases[] = {{0, 0},           {0.0625, 0.0625}, {0.125, 0.5},
                                               {0.1875, 0.9375}, {0.25, 1},        {3, 1}};
    for (const auto& [elapsed, eased] : cases)
        EXPECT_NEAR(ChartAnimation::progress(elapsed), eased, 1e-12) << elapsed;
}

TEST_F(ChartMorph, FirstSliceAppearsAtOnce) {
    show("", std::nullopt, false);
    EXPECT_FALSE(animation.isRunning());
    EXPECT_EQ(animation.currentSegments().size(), sliceOf("").segments.size());
    EXPECT_EQ(animation.displayed()[0].alpha, 1);
}

TEST_F(ChartMorph, ZoomingInSlidesChildrenInwardAndGrowsTheNewRing) {
    show("", std::nullopt, false);
    const ChartSlice root = sliceOf("");
    show("A", "", true);
    ASSERT_TRUE(animation.isRunning());

    // A's child moves from ring 2 to ring 1 and widens to the whole circle.
    const auto [a1From, a1To] = morphOf("A/A1");
    EXPECT_EQ(a1From.depth, 2);
    EXPECT_EQ(a1To.depth, 1);
    EXPECT_EQ(a1From.alpha, 1);
    EXPECT_LT(a1From.end - a1From.start, a1To.end - a1To.start);

    // The new fourth ring grows out of its parent's old place, one ring further out.
    const auto [fFrom, fTo] = morphOf("A/A1/A1a/A1a1/f");
    const auto [parentFrom, parentTo] = morphOf("A/A1/A1a/A1a1");
    EXPECT_EQ(fFrom.depth, 5);
    EXPECT_EQ(fFrom.alpha, 0);
    EXPECT_EQ(fTo.depth, 4);
    EXPECT_DOUBLE_EQ(fFrom.start, parentFrom.start);
    EXPECT_DOUBLE_EQ(fFrom.end, parentFrom.end);

    // A and its old siblings leave first, fading where they stood.
    const std::size_t leaving = animation.from().size() - sliceOf("A").segments.size();
    EXPECT_EQ(leaving, root.segments.size() - 4); // all but A1, a2, A1a, A1a1
    for (std::size_t i = 0; i < leaving; ++i) {
        EXPECT_EQ(animation.to()[i].alpha, 0);
        EXPECT_EQ(animation.to()[i].depth, animation.from()[i].depth);
    }

    // Half way in time, the eased frame is half way.
    now += 0.125;
    EXPECT_DOUBLE_EQ(shownNow("A/A1").depth, 1.5);
    animation.tick();
    EXPECT_TRUE(animation.isRunning());
    now += 0.125;
    animation.tick();
    EXPECT_FALSE(animation.isRunning());
    EXPECT_EQ(animation.currentSegments().size(), sliceOf("A").segments.size());
}

TEST_F(ChartMorph, GoingUpGrowsTheOldFocusOutOfTheCentre) {
    show("A", std::nullopt, false);
    show("", "A", true);
    const auto [aFrom, aTo] = morphOf("A");
    EXPECT_EQ(aFrom.depth, 0);
    EXPECT_EQ(aFrom.start, 0);
    EXPECT_EQ(aFrom.end, fullCircle);
    EXPECT_EQ(aFrom.alpha, 1);
    EXPECT_EQ(aTo.depth, 1);

    EXPECT_EQ(morphOf("A/A1").first.depth, 1);
    EXPECT_EQ(morphOf("A/A1").second.depth, 2);

    // New siblings of the old focus fade in where they stand.
    const auto [bFrom, bTo] = morphOf("B");
    EXPECT_EQ(bFrom.alpha, 0);
    EXPECT_EQ(bFrom.depth, bTo.depth);
    EXPECT_EQ(bFrom.start, bTo.start);
}

TEST_F(ChartMorph, ARemainderIsNeverTheOldFocus) {
    // Folder L: one large file and six small ones, drawn one by one while L
    // is the focus and merged into a remainder (whose node is L) from the root.
    std::vector<Entry> files{file("big", 1000)};
    for (int i = 0; i < 6; ++i)
        files.push_back(file("s" + std::to_string(i), 4));
    auto t = build({dir("L", files), file("other", 1024)});
    ChartAnimation morph([this] { return now; });
    morph.apply(ChartSlice::make(*t.tree, t["L"], 4).segments, t.tree.get(), std::nullopt, false);
    morph.apply(ChartSlice::make(*t.tree, 0, 4).segments, t.tree.get(), t["L"], true);
    for (std::size_t i = 0; i < morph.to().size(); ++i) {
        const DisplaySegment& to = morph.to()[i];
        if (to.isOther && to.node == t["L"]) {
            EXPECT_EQ(morph.from()[i].alpha, 0);
            EXPECT_EQ(morph.from()[i].depth, to.depth);
            EXPECT_EQ(morph.from()[i].start, to.start);
            return;
        }
    }
    ADD_FAILURE() << "no remainder of L";
}

TEST_F(ChartMorph, ANewSliceMidwayStartsFromTheFrameOnScreen) {
    show("", std::nullopt, false);
    show("A", "", true);
    now += 0.125;
    const DisplaySegment halfway = shownNow("A/A1");
    show("", "A", true);
    EXPECT_TRUE(animation.isRunning());
    EXPECT_DOUBLE_EQ(morphOf("A/A1").first.depth, halfway.depth);
    EXPECT_DOUBLE_EQ(morphOf("A/A1").first.start, halfway.start);

    // Another quarter second from the restart.
    now += 0.2;
    animation.tick();
    EXPECT_TRUE(animation.isRunning());
    now += 0.05;
    animation.tick();
    EXPECT_FALSE(animation.isRunning());
}

TEST_F(ChartMorph, AnEmptySliceFadesEverythingOut) {
    show("", std::nullopt, false);
    animation.apply({}, &tree, built[""], true);
    EXPECT_EQ(animation.to().size(), sliceOf("").segments.size());
    for (const DisplaySegment& segment : animation.to())
        EXPECT_EQ(segment.alpha, 0);
    now += 0.25;
    animation.tick();
    EXPECT_TRUE(animation.currentSegments().empty());

    // A slice shown at once ends a running morph.
    show("", std::nullopt, false);
    show("A", "", true);
    show("B", std::nullopt, false);
    EXPECT_FALSE(animation.isRunning());
}

TEST_F(ChartMorph, InterpolationTakesIdentityFromTheTarget) {
    DisplaySegment from{1, 1, false, DiskCore::NodeKind::file, 3, 1, 0, 1, 0};
    DisplaySegment to{~std::int64_t{2}, 2, true, DiskCore::NodeKind::other, 5, 3, 1, 2, 1};
    const DisplaySegment mid = DisplaySegment::interpolated(from, to, 0.25);
    EXPECT_EQ(mid.key, to.key);
    EXPECT_TRUE(mid.isOther);
    EXPECT_EQ(mid.colorIndex, 5);
    EXPECT_DOUBLE_EQ(mid.depth, 1.5);
    EXPECT_DOUBLE_EQ(mid.start, 0.25);
    EXPECT_DOUBLE_EQ(mid.end, 1.25);
    EXPECT_DOUBLE_EQ(mid.alpha, 0.25);
}

} // namespace
