/*
 * Tests the model's Collector and its notices on a small tree under /data/scan. They cover which
 * nodes collect refuses and with what text, how collecting a parent replaces collected children,
 * and how collectAll sums a list into one notice. They also check that each notice runs on its own
 * timer, and how dontSuggestAgain and requestDeletion depend on the node and on the Collector's
 * contents.
 */
#include "model/HighlightState.h"
#include "platform/UserDefaults.h"
#include "tests/model/ModelFixture.h"

using namespace TestTree;
using DiskCore::NodeIndex;

namespace {

// /data/scan with a folder of two files, a system-protected folder, three
// folders for the review and the hidden-space node.
BuiltTree collectTree() {
    // The 1000, 2000 and 3000 bytes under m1 to m3 give collectAll's byte totals; the synthetic
    // node has the same size, 50, as the hidden space set below.
    auto t =
        build({dir("docs", {file("one", 100), file("two", 200)}),
               dir("sealed", {file("s", 5)}, NodeFlags::systemProtected),
               dir("m1", {file("x", 1000)}), dir("m2", {file("y", 2000)}),
               dir("m3", {file("z", 3000)}), synthetic("Hidden & System", 50), file("plain", 7)},
              "/data/scan");
    t.tree->setHiddenSpace(50);
    return t;
}

} // namespace

// Index 0 is the root, and s is refused through the systemProtected flag of its folder, sealed.
// Each refusal leaves the Collector empty yet still emits a collector signal before the notice.
TEST_F(ModelTest, CollectRefusesProtectedNodesWithTheReason) {
    auto t = collectTree();
    const struct {
        NodeIndex node;
        QString notice;
    } cases[] = {
        {0, "“root” can’t be deleted: It is the root of the scan"},
        {t["Hidden & System"],
         "“Hidden & System” can’t be deleted: It is an estimate of system space, not a file"},
        {t["sealed/s"], "“s” can’t be deleted: Protected by the system (the immutable flag)"},
    };
    const auto model = modelOf(t);
    for (const auto& c : cases) {
        SignalLog log(*model);
        model->collect(c.node);
        EXPECT_TRUE(model->collector().isEmpty());
        EXPECT_EQ(model->notice(), c.notice);
        EXPECT_EQ(log.names, (std::vector<std::string>{"collector", "notice"}));
    }
}

TEST_F(ModelTest, CollectExplainsReplacedAndAlreadyCollectedItems) {
    auto t = collectTree();
    const NodeIndex docs = t["docs"], one = t["docs/one"], two = t["docs/two"];
    const auto model = modelOf(t);
    model->collect(one);
    model->collect(two);
    EXPECT_EQ(model->notice(), std::nullopt);
    EXPECT_EQ(model->collectedAncestor(one), std::nullopt);

    // Collecting docs drops its two collected children, one and two, and counts them in the
    // notice.
    model->collect(docs);
    EXPECT_EQ(model->notice(), "Replaced 2 items inside it with the parent folder");
    EXPECT_EQ(model->collector().items(), std::vector<NodeIndex>{docs});
    EXPECT_EQ(model->collectedAncestor(one), docs);
    EXPECT_EQ(model->collectedAncestor(docs), std::nullopt);

    model->collect(one);
    EXPECT_EQ(model->notice(), "“one” is already in the Collector (itself or via a parent folder)");
    // An index outside the tree leaves the items unchanged.
    model->collect(NodeIndex{12345}); // an index from another tree
    EXPECT_EQ(model->collector().items(), std::vector<NodeIndex>{docs});
}

TEST_F(ModelTest, CollectAllSummarisesAddedAndSkipped) {
    auto t = collectTree();
    const NodeIndex m1 = t["m1"], m2 = t["m2"], m3 = t["m3"];
    const auto model = modelOf(t);
    // An empty list still gives a summary, with 0 items and 0 bytes.
    model->collectAll({});
    EXPECT_EQ(model->notice(), "Added 0 items (0 bytes) to the Collector");

    model->collect(m2);
    SignalLog log(*model);
    // Skipped: one already there, one protected, one inside an item of the
    // same list, and an index from another tree.
    model->collectAll({m1, m2, m3, t["sealed/s"], t["m3/z"], NodeIndex{12345}});
    EXPECT_EQ(model->notice(), "Added 2 items (4.0 kB) to the Collector; 4 already there or not "
                               "allowed");
    // Items already collected stay first, and new ones follow in the order of the list.
    EXPECT_EQ(model->collector().items(), (std::vector<NodeIndex>{m2, m1, m3}));
    // One change of the Collector for the whole list.
    EXPECT_EQ(log.names, (std::vector<std::string>{"collector", "notice"}));
}

TEST_F(ModelTest, ANewerNoticeReplacesTheOlderAndGetsItsOwnTime) {
    using namespace std::chrono_literals;
    auto t = collectTree();
    const auto model = modelOf(t);
    model->setNoticeDuration(50ms);
    model->showNotice("first");
    model->setNoticeDuration(1h);
    model->showNotice("second");
    EXPECT_EQ(model->notice(), "second");
    // The first notice's time ends; the second stays for its own.
    Testing::runTimersDueWithin(50ms);
    EXPECT_EQ(model->notice(), "second");

    model->setNoticeDuration(20ms);
    model->showNotice("third");
    EXPECT_EQ(model->notice(), "third");
    // The third notice's 20 ms timer clears it once waitFor lets timers run.
    ASSERT_TRUE(waitFor([&] { return !model->notice().has_value(); }));
}

TEST_F(ModelTest, ANoticeOutlivingItsModelDoesNothing) {
    using namespace std::chrono_literals;
    auto t = collectTree();
    auto model = modelOf(t);
    model->setNoticeDuration(20ms);
    model->showNotice("bye");
    // The model is destroyed before its notice timer is due; running that timer afterwards must
    // not touch the model.
    model.reset();
    Testing::runTimersDueWithin(20ms);
    SUCCEED();
}

TEST_F(ModelTest, DontSuggestAgainOnlyForFoldersWithAPath) {
    auto t = collectTree();
    const NodeIndex m1 = t["m1"];
    const auto model = modelOf(t);
    // The root, a file, the synthetic node and a negative index are ignored, with no notice and no
    // stored path.
    for (const NodeIndex node : {NodeIndex{0}, t["plain"], t["Hidden & System"], NodeIndex{-3}})
        model->dontSuggestAgain(node);
    EXPECT_EQ(model->notice(), std::nullopt);
    EXPECT_TRUE(NeverSuggestStore::shared().paths().isEmpty());

    model->dontSuggestAgain(m1);
    const QString notice = "Won’t suggest “m1” again. Manage the list in Settings (Ctrl+,).";
    EXPECT_EQ(model->notice(), notice);
    EXPECT_EQ(NeverSuggestStore::shared().paths(), QStringList{"/data/scan/m1"});

    // Already covered: the notice again, the list and the defaults untouched.
    NeverSuggestStore::shared().add("/data");
    Platform::UserDefaults::setStringArray(NeverSuggestStore::defaultsKey, {"sentinel"});
    model->showNotice("other");
    model->dontSuggestAgain(m1);
    EXPECT_EQ(model->notice(), notice);
    EXPECT_EQ(NeverSuggestStore::shared().paths(), QStringList{"/data"});
    EXPECT_EQ(Platform::UserDefaults::stringArray(NeverSuggestStore::defaultsKey),
              QStringList{"sentinel"});
}

TEST_F(ModelTest, RequestDeletionNeedsACollectedItem) {
    auto t = collectTree();
    const auto model = modelOf(t);
    model->requestDeletion();
    // The confirmation opens only once the Collector holds an item.
    EXPECT_FALSE(model->showDeleteConfirmation());
    model->collect(t["plain"]);
    model->requestDeletion();
    EXPECT_TRUE(model->showDeleteConfirmation());
}
