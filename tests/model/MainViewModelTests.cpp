/*
 * Exercises MainViewModel's view state over two fixed trees: focus, selection and hover; the
 * refresh that rewrites slice and children and bumps the revision; zooming and navigation; and the
 * hatched keys that follow safe marks. A SignalLog records which properties notify, so the tests
 * pin which writes happen, their order, and that writes with no change stay silent. The last two
 * tests tie models to the shared NeverSuggestStore, which drops marks in every live model and must
 * leave destroyed ones alone.
 */
#include "model/HighlightState.h"
#include "tests/model/ModelFixture.h"

using namespace TestTree;
using DiskCore::NodeIndex;
using Keys = std::set<std::int64_t>;
using Log = std::vector<std::string>;

namespace {

// /data/scan: a/b/c/{d/, f} and a/g, e/, plus a small file.
BuiltTree nestedTree() {
    return build({dir("a", {dir("b", {dir("c", {dir("d", {file("x", 50)}), file("f", 30)})}),
                            file("g", 20)}),
                  dir("e", {file("y", 40)}), file("h", 10)},
                 "/data/scan");
}

// Sizes chosen so that one-degree merging makes remainders: "tiny" and "dot"
// share the root's remainder, "crumb" makes one inside A.
BuiltTree hatchTree() {
    return build({dir("A", {dir("A1", {file("x", 400)}), file("a2", 100), file("crumb", 1)}),
                  dir("B", {file("b1", 400)}), dir("tiny", {file("t", 1)}), file("dot", 1)},
                 "/data/scan");
}

} // namespace

TEST_F(ModelTest, NewModelState) {
    auto t = nestedTree();
    const NodeIndex a = t["a"], e = t["e"], h = t["h"];
    const auto model = modelOf(t);
    EXPECT_EQ(model->focus(), 0);
    EXPECT_EQ(model->selection(), std::nullopt);
    // The revision starts at 1, and each refresh below adds one.
    EXPECT_EQ(model->revision(), 1);
    // a holds 100 bytes, e 40 and h 10, giving the first-ring order a, e, h.
    EXPECT_EQ(model->children(), (std::vector<NodeIndex>{a, e, h}));
    EXPECT_EQ(model->slice().focus, 0);
    EXPECT_EQ(model->slice().rings.size(), 4u);
    EXPECT_EQ(model->sidebarTab(), SidebarTab::contents);
    EXPECT_TRUE(model->collector().isEmpty());
    EXPECT_TRUE(model->safeSet().isEmpty());
    EXPECT_TRUE(model->hatchedKeys().empty());
    EXPECT_FALSE(model->showDeleteConfirmation());
    EXPECT_EQ(model->deletionProgress(), std::nullopt);
    EXPECT_FALSE(model->deletionReport().has_value());
    EXPECT_EQ(model->notice(), std::nullopt);
    EXPECT_EQ(model->highlight().hovered(), std::nullopt);
    // First-ring nodes have colour indices by their ring position; deeper ones none.
    EXPECT_EQ(model->colorIndex(a), 0);
    EXPECT_EQ(model->colorIndex(e), 1);
    EXPECT_EQ(model->colorIndex(h), 2);
    EXPECT_EQ(model->colorIndex(0), std::nullopt);
    // An index with no first-ring position gets no colour.
    EXPECT_EQ(model->colorIndex(model->children().front() + 10), std::nullopt);
}

TEST_F(ModelTest, RefreshWritesInOrderWithTheRevisionLast) {
    auto t = nestedTree();
    const NodeIndex a = t["a"], b = t["a/b"];
    const auto model = modelOf(t);
    model->highlight().setHovered(b);
    SignalLog log(*model);
    model->zoomIn(a);
    // The revision is written last, so a view reacting to it already sees the new focus, slice and
    // children; zooming also clears the hover.
    EXPECT_EQ(log.names, (Log{"focus", "selection", "slice", "children", "hovered", "revision"}));
    EXPECT_EQ(model->highlight().hovered(), std::nullopt);
    EXPECT_EQ(model->revision(), 2);
    // After zooming into a, b is the first node of the first ring, so it takes colour 0.
    EXPECT_EQ(model->colorIndex(b), 0);

    // Nothing hovered: the hover is not written again.
    log.clear();
    model->refresh();
    // With nothing hovered, the hover write is skipped, and a plain refresh leaves focus and
    // selection unwritten.
    EXPECT_EQ(log.names, (Log{"slice", "children", "revision"}));
    EXPECT_EQ(model->revision(), 3);
}

TEST_F(ModelTest, ZoomInOnlyIntoAnotherLiveFolder) {
    auto t = nestedTree();
    const NodeIndex a = t["a"], e = t["e"], h = t["h"];
    const auto model = modelOf(t);
    model->tree().remove(std::vector<NodeIndex>{e});
    SignalLog log(*model);
    // A file, the removed e, the current focus 0 and indices outside the tree are all ignored
    // without a single notification.
    for (const NodeIndex node : {h, e, NodeIndex{0}, NodeIndex{-1}, NodeIndex{999}})
        model->zoomIn(node);
    EXPECT_TRUE(log.names.empty());
    EXPECT_EQ(model->revision(), 1);

    model->select(h);
    model->zoomIn(a);
    EXPECT_EQ(model->focus(), a);
    EXPECT_EQ(model->selection(), std::nullopt);
    EXPECT_EQ(model->revision(), 2);
}

TEST_F(ModelTest, ZoomOutSelectsTheFolderJustLeft) {
    auto t = nestedTree();
    const NodeIndex a = t["a"], b = t["a/b"];
    const auto model = modelOf(t);
    SignalLog log(*model);
    // At the root there is nothing to leave, so nothing is written.
    model->zoomOut();
    EXPECT_TRUE(log.names.empty());

    model->zoomIn(a);
    model->zoomIn(b);
    model->zoomOut();
    EXPECT_EQ(model->focus(), a);
    EXPECT_EQ(model->selection(), b);
    // 1 plus one refresh each for the two zooms and the zoom out.
    EXPECT_EQ(model->revision(), 4);
}

TEST_F(ModelTest, NavigateSelectsTheChildOnTheWayBack) {
    auto t = nestedTree();
    const NodeIndex a = t["a"], b = t["a/b"], c = t["a/b/c"], d = t["a/b/c/d"], e = t["e"];
    const struct {
        NodeIndex to;
        std::optional<NodeIndex> selection;
    } cases[] = {
        {a, b}, {0, a}, {b, c}, {d, std::nullopt}, {e, std::nullopt}, {t["a/g"], std::nullopt},
    };
    // Named c2 because c already names the node a/b/c.
    for (const auto& c2 : cases) {
        auto fresh = nestedTree();
        const auto model = modelOf(fresh);
        model->navigate(c);
        model->select(d);
        model->navigate(c2.to);
        EXPECT_EQ(model->focus(), c2.to);
        EXPECT_EQ(model->selection(), c2.selection) << c2.to;
        // 1 plus one refresh for navigate(c) and one for the target; select adds none.
        EXPECT_EQ(model->revision(), 3);
    }

    auto fresh = nestedTree();
    const auto model = modelOf(fresh);
    model->navigate(c);
    SignalLog log(*model);
    model->navigate(c);
    // Navigating to the current focus writes nothing.
    EXPECT_TRUE(log.names.empty());
}

TEST_F(ModelTest, SelectAndHoverWriteOnlyOnChange) {
    auto t = nestedTree();
    const NodeIndex a = t["a"], e = t["e"];
    const auto model = modelOf(t);
    SignalLog log(*model);
    model->select(std::nullopt);
    model->highlight().setHovered(std::nullopt);
    EXPECT_TRUE(log.names.empty());
    model->select(a);
    model->select(a);
    model->highlight().setHovered(e);
    model->highlight().setHovered(e);
    // Clearing what is already clear and repeating a value are skipped, so select and setHovered
    // each notify once.
    EXPECT_EQ(log.names, (Log{"selection", "hovered"}));
    // Plain writes by the views notify every time.
    model->setSelection(a);
    model->highlight().writeHovered(e);
    model->setSidebarTab(SidebarTab::contents);
    // The plain setters notify even for an unchanged value, unlike select and setHovered above.
    EXPECT_EQ(log.names, (Log{"selection", "hovered", "selection", "hovered", "sidebarTab"}));
}

TEST_F(ModelTest, HatchingFollowsMarksAndTheFocus) {
    auto t = hatchTree();
    // Keys are std::int64_t so that ~A, the key of A's remainder segment, can be listed next to
    // node keys.
    const std::int64_t A = t["A"], A1 = t["A/A1"], x = t["A/A1/x"], a2 = t["A/a2"], B = t["B"],
                       tiny = t["tiny"];
    const struct {
        const char* name;
        std::vector<NodeIndex> marked;
        NodeIndex focus;
        Keys hatched;
    } cases[] = {
        // A marked first-ring folder with everything below it, its remainder included.
        {"folder", {static_cast<NodeIndex>(A)}, 0, {A, A1, x, a2, ~A}},
        // Inside a marked folder every segment is hatched.
        {"inside", {static_cast<NodeIndex>(A)}, static_cast<NodeIndex>(A), {A1, x, a2, ~A}},
        // A marked child merged into an unmarked parent's remainder hatches nothing.
        {"merged", {static_cast<NodeIndex>(tiny)}, 0, {}},
        {"two", {static_cast<NodeIndex>(A1), static_cast<NodeIndex>(B)}, 0, {A1, x, B, t["B/b1"]}},
    };
    for (const auto& c : cases) {
        // A fresh tree and model per case keep the marks and focus of one case out of the next.
        auto fresh = hatchTree();
        const auto model = modelOf(fresh);
        model->navigate(c.focus);
        model->setSafeSet(marksOn(*model, c.marked));
        EXPECT_EQ(model->hatchedKeys(), c.hatched) << c.name;
    }
}

TEST_F(ModelTest, EmptyingTheMarksClearsTheHatchingOnce) {
    auto t = hatchTree();
    const NodeIndex A = t["A"];
    const auto model = modelOf(t);
    model->setSafeSet(marksOn(*model, {A}));
    ASSERT_FALSE(model->hatchedKeys().empty());
    SignalLog log(*model);
    // Emptying the marks notifies safeSet and then hatchedKeys, once each.
    model->setSafeSet({});
    EXPECT_TRUE(model->hatchedKeys().empty());
    EXPECT_EQ(log.names, (Log{"safeSet", "hatchedKeys"}));
    log.clear();
    model->updateHatchedKeys();
    model->refresh();
    // An update with unchanged keys writes nothing, and a refresh does not rewrite hatchedKeys.
    EXPECT_EQ(log.names, (Log{"slice", "children", "revision"}));
}

TEST_F(ModelTest, NeverSuggestListDropsMarksInEveryOpenModel) {
    auto first = hatchTree();
    auto second = hatchTree();
    const NodeIndex A = first["A"], B = first["B"];
    const auto shown = modelOf(first);
    const auto recent = modelOf(second);
    // Both models come from identical builds, so the indices taken from first name the same nodes
    // in second.
    for (const auto& model : {shown, recent})
        model->setSafeSet(marksOn(*model, {A, B}));

    // A path inside the marked A drops A's mark in both models; B's mark and its hatching stay.
    NeverSuggestStore::shared().add("/data/scan/A/A1");
    for (const auto& model : {shown, recent}) {
        EXPECT_EQ(model->safeSet().count(), 1);
        EXPECT_TRUE(model->safeSet().marks().contains(B));
        EXPECT_FALSE(model->hatchedKeys().contains(A));
        EXPECT_TRUE(model->hatchedKeys().contains(B));
    }

    // Leaving the list does not bring a mark back; an unrelated change writes nothing.
    SignalLog log(*shown);
    NeverSuggestStore::shared().remove("/data/scan/A/A1");
    NeverSuggestStore::shared().add("/elsewhere");
    EXPECT_EQ(shown->safeSet().count(), 1);
    // Neither the removal nor the unrelated path notified the model.
    EXPECT_TRUE(log.names.empty());
}

TEST_F(ModelTest, ARemovedModelNoLongerFollowsTheList) {
    auto t = hatchTree();
    const NodeIndex A = t["A"];
    std::weak_ptr<MainViewModel> weak;
    {
        const auto model = modelOf(t);
        model->setSafeSet(marksOn(*model, {A}));
        weak = model;
    }
    // The model is destroyed when the block ends, so the store must not reach it on the next add.
    EXPECT_TRUE(weak.expired());
    NeverSuggestStore::shared().add("/data/scan/A");
    // The add still goes through with no live model left to update.
    EXPECT_EQ(NeverSuggestStore::shared().paths(), QStringList{"/data/scan/A"});
}
