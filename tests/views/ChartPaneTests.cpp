// The chart pane's legend and empty states.
#include "chart/SunburstView.h"
#include "tests/chart/ChartFixture.h"
#include "views/ChartPane.h"
#include "views/HatchLegend.h"

#include <QLabel>

using namespace TestTree;
using DiskCore::NodeIndex;

namespace {

// Fixture with nothing of its own; each test builds its tree through ModelTest's helpers.
class ChartPaneTest : public ModelTest {};

TEST_F(ChartPaneTest, LegendFollowsTheHatchingOfTheSlice) {
    // Three root entries: A holds 400 bytes through A1, B holds 300 and the file c holds 100. This
    // gives the root slice several segments and gives B a child that carries no mark.
    auto t = build(
        {dir("A", {dir("A1", {file("x", 400)})}), dir("B", {file("y", 300)}), file("c", 100)});
    const auto model = modelOf(t);
    ChartPane pane(model);
    pane.resize(500, 400);
    pane.show();
    EXPECT_FALSE(pane.legend()->isVisible());
    EXPECT_FALSE(pane.emptyState()->isVisible());

    // Marking A/A1 puts a hatched segment in the root slice, and that is what makes the legend
    // appear.
    model->setSafeSet(marksOn(*model, {t["A/A1"]}));
    EXPECT_TRUE(pane.legend()->isVisible());
    // The legend sits 12 px in from the left and bottom edges. QRect's bottom is the last pixel
    // row, so in a 400 px pane that row is 399, and 399 − 12 gives 387.
    EXPECT_EQ(pane.legend()->geometry().bottomLeft(), QPoint(12, 400 - 12 - 1));
    EXPECT_EQ(pane.legend()->caption(), QStringLiteral("Safe to delete (AI)"));

    // A mark that covers nothing of the slice shows no legend.
    model->zoomIn(t["B"]);
    // Inside B the only mark, A/A1, lies outside the slice, so no key is hatched and the legend
    // hides again.
    EXPECT_TRUE(model->hatchedKeys().empty());
    EXPECT_FALSE(pane.legend()->isVisible());
    // The legend never takes the pointer from the chart.
    EXPECT_TRUE(pane.legend()->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST_F(ChartPaneTest, EmptyStates) {
    // A folder with a size but nothing to chart (its own bytes, no children),
    // and an empty one.
    auto tree = std::make_shared<DiskCore::FileTree>("/data");
    // Node 0 is the root, with no parent (-1). Nodes 1 and 2 take node 0 as their parent: "sized"
    // carries 8192 bytes of its own, "empty" carries none.
    tree->appendNode("data", -1, DiskCore::NodeKind::directory, 0, {});
    tree->appendNode("sized", 0, DiskCore::NodeKind::directory, 8192, {});
    tree->appendNode("empty", 0, DiskCore::NodeKind::directory, 0, {});
    tree->setChildRun(0, 1, 2);
    // Totals have to be computed before the model is made, so that the sizes the pane checks are
    // in place.
    tree->computeTotals();
    const auto model =
        MainViewModel::make(tree, Platform::ScanTarget{QUrl::fromLocalFile("/data"), "data", {}});
    ChartPane pane(model);
    pane.resize(500, 400);
    pane.show();
    // At the root both folders are in the slice, so there is something to chart.
    EXPECT_FALSE(pane.emptyState()->isVisible());

    // Node 1 has bytes but no children, so its slice is empty even though its size is not. That
    // case gets the "too small" wording.
    model->zoomIn(1);
    ASSERT_TRUE(model->slice().isEmpty());
    EXPECT_TRUE(pane.emptyState()->isVisible());
    EXPECT_EQ(pane.emptyTitle()->text(), QStringLiteral("Nothing to Chart"));
    EXPECT_EQ(pane.emptyMessage()->text(),
              QStringLiteral("All items are too small — see the list on the right."));
    // bottom() is the last pixel row, so adding 1 gives the box's lower edge, which sits 40 px
    // above the pane's bottom. The centre check that follows puts the box in the middle of the 500
    // px width, within 1 px.
    EXPECT_EQ(pane.emptyState()->geometry().bottom() + 1, 400 - 40);
    EXPECT_NEAR(pane.emptyState()->geometry().center().x(), 250, 1);

    // Node 2 has zero bytes, which switches both texts to the "no disk space" pair.
    model->navigate(2);
    EXPECT_EQ(pane.emptyTitle()->text(), QStringLiteral("Nothing Here"));
    EXPECT_EQ(pane.emptyMessage()->text(), QStringLiteral("This folder takes up no disk space."));

    // A narrow pane wraps the texts instead of cutting them.
    pane.resize(150, 300);
    // The box keeps 12 px free on each side, so in a 150 px pane it is at most 126 px wide.
    EXPECT_LE(pane.emptyState()->width(), 150 - 24);
    // The chart view still fills the whole pane behind the empty state.
    EXPECT_EQ(pane.chartView()->geometry(), QRect(0, 0, 150, 300));
}

TEST_F(ChartPaneTest, SwatchStripes) {
    // For an 18 × 12 swatch there are six stripes, starting every 5 px from x = −12. Each stripe
    // rises 12 px across 12 px, from the bottom edge (y = 12) to the top (y = 0), so the first
    // one's top end lands at x = 0 and together they cover the width.
    const std::vector<QLineF> lines = HatchLegend::swatchLines({18, 12});
    ASSERT_EQ(lines.size(), 6u);
    const double starts[] = {-12, -7, -2, 3, 8, 13};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].p1(), QPointF(starts[i], 12));
        EXPECT_EQ(lines[i].p2(), QPointF(starts[i] + 12, 0));
    }
}

TEST_F(ChartPaneTest, AnotherModelIsShownAtOnce) {
    auto first = build({file("a", 10)});
    auto second = build({file("b", 10), file("c", 20)});
    ChartPane pane(modelOf(first));
    const auto next = modelOf(second);
    pane.setModel(next);
    EXPECT_EQ(pane.model(), next);
    EXPECT_EQ(pane.chartView()->tree(), next->sharedTree());
    // Changing the model swaps the tree straight away, with no transition left running.
    EXPECT_FALSE(pane.chartView()->animation().isRunning());
}

} // namespace
