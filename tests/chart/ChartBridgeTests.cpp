// How the adapter copies the model into the chart view.
#include "kit/PlainText.h"
#include "model/Formatting.h"
#include "tests/chart/ChartFixture.h"
#include "tests/support/Waiting.h"

#include <QAccessible>

using namespace ChartFixture;
using namespace TestTree;
using DiskCore::NodeIndex;

namespace {

// Each test starts from a hosted tree of A (a1 300 bytes plus A2 holding x 100, so 400), B (b1,
// 200) and file c (200), 800 bytes in all. The tests drive the model and check that the view
// follows.
class ChartBridge : public ChartTest {
protected:
    void SetUp() override {
        ChartTest::SetUp();
        auto t = build({dir("A", {file("a1", 300), dir("A2", {file("x", 100)})}),
                        dir("B", {file("b1", 200)}), file("c", 200)});
        A = t["A"];
        B = t["B"];
        c = t["c"];
        // host builds a fresh view, whose clock is the fixture's `now`, and an adapter binding it
        // to the model, so the view holds the first slice before any test body runs.
        host(modelOf(t));
    }

    // Shows the view and lets it draw until nothing more is pending.
    void settle() {
        // The window is shown only once, so repeated calls don't wait for exposure again; a failed
        // ASSERT here returns from settle alone, not from the test.
        if (!view->isVisible()) {
            view->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        }
        // Flushes the paint events that showing posted, so the counters taken afterwards start
        // from a drawn, idle view.
        QApplication::processEvents();
    }

    // Node indices in the built tree, filled in by SetUp so tests can name nodes instead of
    // numbers.
    NodeIndex A = 0, B = 0, c = 0;
};

TEST_F(ChartBridge, FirstSliceIsInstalledAtOnce) {
    // The first slice is installed directly rather than morphed in: revision, shared tree and
    // slice all match, and no animation runs.
    EXPECT_EQ(view->revision(), model->revision());
    EXPECT_EQ(view->tree(), model->sharedTree());
    EXPECT_EQ(*view->slice(), model->slice());
    EXPECT_FALSE(view->animation().isRunning());
    // The animation's displayed segments start as the slice itself, one for each segment.
    EXPECT_EQ(view->animation().displayed().size(), model->slice().segments.size());
}

TEST_F(ChartBridge, UpdatesWithoutChangesDrawNothing) {
    settle();
    // Baselines are taken after settle, so the first paint isn't counted; two update calls with
    // nothing changed must cause no paint and no new outlines.
    PaintCounter paints(*view);
    const std::int64_t builds = view->renderer().pathBuilds();
    chart->update();
    chart->update();
    QApplication::processEvents();
    EXPECT_EQ(paints.count, 0);
    EXPECT_EQ(view->renderer().pathBuilds(), builds);
}

TEST_F(ChartBridge, ANewRevisionOfTheSameTreeMorphs) {
    // Zooming keeps the tree but bumps the revision, so the view morphs towards A's slice and
    // forgets any hovered segment.
    model->zoomIn(A);
    EXPECT_EQ(view->revision(), model->revision());
    EXPECT_EQ(view->slice()->focus, A);
    EXPECT_TRUE(view->animation().isRunning());
    EXPECT_FALSE(view->hoveredSegment());
}

TEST_F(ChartBridge, AnotherTreeAppearsAtOnce) {
    auto other = build({file("only", 10)});
    const auto otherModel = modelOf(other);
    // A different tree has no common segments to morph between, so its slice appears at once
    // without animation.
    chart->setModel(otherModel);
    EXPECT_EQ(view->tree(), otherModel->sharedTree());
    EXPECT_EQ(*view->slice(), otherModel->slice());
    EXPECT_FALSE(view->animation().isRunning());

    // The view now acts on the new model.
    ASSERT_FALSE(view->slice()->segments.empty());
    // The click at 1000 ms lands on segment 0; the selection appears in the new model while the
    // old one stays unselected, showing input now goes to the new model.
    click(*view, middleOf(*view, 0), 1000);
    EXPECT_EQ(otherModel->selection(), view->slice()->segments[0].node);
    EXPECT_FALSE(model->selection().has_value());
}

TEST_F(ChartBridge, HatchingAloneRedrawsFromTheCache) {
    settle();
    const std::int64_t revision = view->revision();
    const std::int64_t builds = view->renderer().pathBuilds();
    PaintCounter paints(*view);
    // Marking B safe changes only the hatching: the revision stays, no morph starts, and the
    // repaint reuses the cached outlines, since pathBuilds is unchanged.
    model->setSafeSet(marksOn(*model, {B}));
    EXPECT_EQ(view->hatchedKeys(), model->hatchedKeys());
    EXPECT_FALSE(view->hatchedKeys().empty());
    EXPECT_EQ(view->revision(), revision);
    EXPECT_FALSE(view->animation().isRunning());
    // The repaint is posted rather than immediate, so the test polls for it.
    EXPECT_TRUE(Testing::waitFor([&] { return paints.count >= 1; }));
    EXPECT_EQ(view->renderer().pathBuilds(), builds);
}

TEST_F(ChartBridge, TheListsHoverRedrawsWithoutANewSlice) {
    settle();
    const std::int64_t revision = view->revision();
    PaintCounter paints(*view);
    // Hover from the list arrives through the model's highlight, not through a new slice; the view
    // repaints with the same revision.
    model->highlight().setHovered(B);
    EXPECT_EQ(view->highlightedNode(), B);
    EXPECT_TRUE(Testing::waitFor([&] { return paints.count >= 1; }));
    model->highlight().setHovered(std::nullopt);
    EXPECT_EQ(view->highlightedNode(), std::nullopt);
    EXPECT_EQ(view->revision(), revision);
    EXPECT_FALSE(view->animation().isRunning());
}

TEST_F(ChartBridge, SelectionIsCopied) {
    model->select(c);
    // The model's selection is copied as it is; after zooming into A the view shows no selection,
    // and after zooming out it shows A selected.
    EXPECT_EQ(view->selectedNode(), c);
    model->zoomIn(A);
    EXPECT_EQ(view->selectedNode(), std::nullopt);
    model->zoomOut();
    EXPECT_EQ(view->selectedNode(), A);
}

// Assistive tools read what the chart shows: the focus and its size, told
// anew each time the chart moves, every character of the name as written.
TEST_F(ChartBridge, AssistiveToolsAreToldTheFocusAndItsSize) {
    QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(view.get());
    ASSERT_NE(shown, nullptr);
    EXPECT_FALSE(shown->text(QAccessible::Name).isEmpty());
    // Expected description: the focus name passed through oneLine inside curly quotes, a comma,
    // then its formatted size.
    const auto described = [&] {
        const NodeIndex focus = model->focus();
        return "“" + oneLine(QString::fromStdString(model->tree().name(focus))) + "”, " +
               formattedByteCount(model->tree().size(focus));
    };
    EXPECT_EQ(shown->text(QAccessible::Description), described());

    model->zoomIn(A);
    EXPECT_EQ(shown->text(QAccessible::Description), described());
    EXPECT_TRUE(shown->text(QAccessible::Description).startsWith("“A”, "));
    model->zoomOut();
    EXPECT_EQ(shown->text(QAccessible::Description), described());

    // "%2" and "<b>" must come through verbatim, neither read as a QString::arg placeholder nor as
    // markup.
    auto awkward = build({dir("%2 <b>x", {file("f", 1234)}), file("g", 10)});
    chart->setModel(modelOf(awkward));
    // The fixture's `model` still points at the previous model, so it is taken from the chart
    // before zooming.
    model = chart->model();
    model->zoomIn(awkward["%2 <b>x"]);
    // The folder's size is that of its one file, 1234 bytes.
    EXPECT_EQ(shown->text(QAccessible::Description), "“%2 <b>x”, " + formattedByteCount(1234));
}

} // namespace
