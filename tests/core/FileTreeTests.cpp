/*
 * Exercises FileTree, which keeps its nodes in one array addressed by index. appendNode adds a
 * node under a parent index, with -1 for the root, which becomes index 0. setChildRun then ties a
 * parent to a contiguous run of its children, and computeTotals rolls sizes and item counts up, so
 * totals are read only after that call. The tests check path building, the size-then-bytes child
 * order and its cache, removal, the hidden-space node, node and name-pool limits, bulk appends and
 * index checks.
 */
#include "core/FileTree.h"

#include <gtest/gtest.h>

#include <string>

using namespace DiskCore;

namespace {

// root "/" with Users/{a (10), ab (10), B (5)} and Applications/ (empty).
struct SmallTree {
    FileTree tree{"/"};
    NodeIndex users, applications, a, ab, b;

    SmallTree() {
        // The root node's name never appears in paths; they start from the root path given to the
        // constructor.
        tree.appendNode("Macintosh HD", -1, NodeKind::directory, 0, {});
        users = *tree.appendNode("Users", 0, NodeKind::directory, 0, {});
        applications = *tree.appendNode("Applications", 0, NodeKind::directory, 0, {});
        // users and applications were appended back to back, so one run of 2 starting at users
        // covers both; the same holds for a, ab and B below.
        tree.setChildRun(0, users, 2);
        a = *tree.appendNode("a", users, NodeKind::file, 10, {});
        ab = *tree.appendNode("ab", users, NodeKind::file, 10, {});
        b = *tree.appendNode("B", users, NodeKind::file, 5, {});
        tree.setChildRun(users, a, 3);
        // Rolls the three file sizes up: users and the whole tree hold 10+10+5 = 25 bytes, and the
        // root counts 5 items below it.
        tree.computeTotals();
    }
};

} // namespace

TEST(FileTree, PathsUnderSlashHaveNoDoubledSlash) {
    SmallTree t;
    EXPECT_EQ(t.tree.fileSystemPath(0), "/");
    EXPECT_EQ(t.tree.fileSystemPath(t.applications), "/Applications");
    EXPECT_EQ(t.tree.path(t.ab), "/Users/ab");
    const auto url = t.tree.url(t.users);
    ASSERT_TRUE(url);
    EXPECT_TRUE(url->isDirectory);
    EXPECT_EQ(url->absoluteString(), "file:///Users/");

    // With a root path other than /, child paths join it with a single slash.
    FileTree other("/Volumes/Disk");
    other.appendNode("Disk", -1, NodeKind::directory, 0, {});
    const NodeIndex child = *other.appendNode("Users", 0, NodeKind::directory, 0, {});
    other.setChildRun(0, child, 1);
    EXPECT_EQ(other.path(child), "/Volumes/Disk/Users");
}

TEST(FileTree, TotalsAndSortOrder) {
    SmallTree t;
    EXPECT_EQ(t.tree.totalSize(), 25u);
    // itemCount counts the nodes below a node, not the node itself: 5 below the root and 3 below
    // users.
    EXPECT_EQ(t.tree.itemCount(0), 5);
    EXPECT_EQ(t.tree.itemCount(t.users), 3);
    // Equal sizes: byte order, prefix first; "B" (0x42) before "a" would apply at equal size.
    EXPECT_EQ(t.tree.sortedChildren(t.users), (std::vector<NodeIndex>{t.a, t.ab, t.b}));
    EXPECT_EQ(t.tree.sortedChildren(0), (std::vector<NodeIndex>{t.users, t.applications}));
}

// Both files weigh 7 bytes, so the order falls to byte comparison of the names, and the uppercase
// B, appended second, comes first.
TEST(FileTree, ByteOrderPutsUppercaseFirstAtEqualSize) {
    FileTree tree("/x");
    tree.appendNode("x", -1, NodeKind::directory, 0, {});
    const NodeIndex lower = *tree.appendNode("a", 0, NodeKind::file, 7, {});
    const NodeIndex upper = *tree.appendNode("B", 0, NodeKind::file, 7, {});
    tree.setChildRun(0, lower, 2);
    tree.computeTotals();
    EXPECT_EQ(tree.sortedChildren(0), (std::vector<NodeIndex>{upper, lower}));
}

TEST(FileTree, LongNamesAreCutTo65535Bytes) {
    FileTree tree("/x");
    tree.appendNode("x", -1, NodeKind::directory, 0, {});
    const NodeIndex n = *tree.appendNode(std::string(70000, 'n'), 0, NodeKind::file, 1, {});
    EXPECT_EQ(tree.nameBytes(n).size(), 65535u);
}

// name() gives the repaired text, while nameBytes and fileSystemPath keep the raw bytes, so the
// real file can still be reached.
TEST(FileTree, NamesRepairInvalidUtf8) {
    FileTree tree("/x");
    tree.appendNode("x", -1, NodeKind::directory, 0, {});
    const NodeIndex n = *tree.appendNode("a\xff"
                                         "b\xe2\x82",
                                         0, NodeKind::file, 1, {});
    tree.setChildRun(0, n, 1);
    EXPECT_EQ(tree.name(n), "a\xEF\xBF\xBD"
                            "b\xEF\xBF\xBD");
    EXPECT_EQ(tree.nameBytes(n), "a\xff"
                                 "b\xe2\x82");
    EXPECT_EQ(tree.fileSystemPath(n), "/x/a\xff"
                                      "b\xe2\x82");
}

TEST(FileTree, RemoveLowersAncestorsOnceAndRefreshesSortCache) {
    SmallTree t;
    (void)t.tree.sortedChildren(t.users);
    // The list repeats users and also names the root and a node below users; the total of 0 shows
    // users' 25 bytes were taken off once.
    const NodeIndex list[] = {0, t.users, t.a, t.users};
    t.tree.remove(list); // root skipped; users removed once; a is below a removed node
    EXPECT_TRUE(t.tree.flags(t.users).contains(NodeFlags::removed));
    EXPECT_FALSE(t.tree.flags(t.a).contains(NodeFlags::removed));
    EXPECT_EQ(t.tree.totalSize(), 0u);
    EXPECT_EQ(t.tree.itemCount(0), 1);
    EXPECT_EQ(t.tree.sortedChildren(0), (std::vector<NodeIndex>{t.applications}));
    // Only each child's own flag counts for children(); aliveness looks up the chain.
    EXPECT_EQ(t.tree.children(t.users).size(), 3u);
    EXPECT_FALSE(t.tree.isAlive(t.a));
    EXPECT_TRUE(t.tree.hasChildren(0));
}

// B is removed first, lowering users to 20; removing users together with a, which lies below it,
// must not subtract a's 10 bytes again, so the total ends at exactly 0.
TEST(FileTree, RemoveChildThenParentCountsSubtreeOnce) {
    SmallTree t;
    (void)t.tree.sortedChildren(t.users);
    const NodeIndex first[] = {t.b};
    t.tree.remove(first);
    EXPECT_EQ(t.tree.size(t.users), 20u);
    EXPECT_EQ(t.tree.sortedChildren(t.users), (std::vector<NodeIndex>{t.a, t.ab}));
    const NodeIndex second[] = {t.users, t.a};
    t.tree.remove(second);
    EXPECT_EQ(t.tree.totalSize(), 0u);
    EXPECT_EQ(t.tree.itemCount(0), 1);
}

// The root has no parent; isAncestor counts a node as its own ancestor, and ancestry lists the
// chain from the root down to the node itself.
TEST(FileTree, AncestryAndParents) {
    SmallTree t;
    EXPECT_EQ(t.tree.parent(0), std::nullopt);
    EXPECT_EQ(t.tree.parent(t.a), t.users);
    EXPECT_TRUE(t.tree.isAncestor(t.a, t.a));
    EXPECT_TRUE(t.tree.isAncestor(0, t.a));
    EXPECT_TRUE(t.tree.isAncestor(t.users, t.ab));
    EXPECT_FALSE(t.tree.isAncestor(t.a, t.users));
    EXPECT_FALSE(t.tree.isAncestor(t.applications, t.a));
    EXPECT_EQ(t.tree.ancestry(t.b), (std::vector<NodeIndex>{0, t.users, t.b}));
}

TEST(FileTree, HiddenSpaceNode) {
    for (const std::uint64_t bytes : {std::uint64_t{0}, std::uint64_t{5}}) {
        SCOPED_TRACE(bytes);
        FileTree tree("/");
        tree.appendNode("Disk", -1, NodeKind::directory, 0, {});
        const NodeIndex f = *tree.appendNode("f", 0, NodeKind::file, 3, {});
        const NodeIndex h = *tree.appendNode("Hidden & System", 0, NodeKind::synthetic, 0, {});
        tree.setChildRun(0, f, 2);
        tree.setHiddenSpaceNode(h);
        tree.computeTotals();
        // Called after computeTotals: with 0 bytes the node is marked removed and drops out of
        // children and counts; otherwise its size becomes the given bytes and joins the totals,
        // 3+5 = 8.
        tree.setHiddenSpace(bytes);
        EXPECT_EQ(tree.path(h), std::nullopt);
        EXPECT_EQ(tree.url(h), std::nullopt);
        if (bytes == 0) {
            EXPECT_TRUE(tree.flags(h).contains(NodeFlags::removed));
            EXPECT_EQ(tree.children(0), (std::vector<NodeIndex>{f}));
            EXPECT_EQ(tree.itemCount(0), 1);
            EXPECT_EQ(tree.totalSize(), 3u);
        } else {
            EXPECT_EQ(tree.size(h), 5u);
            EXPECT_EQ(tree.totalSize(), 8u);
            EXPECT_EQ(tree.itemCount(0), 2);
        }
    }
}

TEST(FileTree, AppendIsRefusedAtItsLimits) {
    // A limit of 2 nodes: the third append is refused and the count stays at 2.
    FileTree byNodes("/x", 2);
    EXPECT_TRUE(byNodes.appendNode("x", -1, NodeKind::directory, 0, {}));
    EXPECT_TRUE(byNodes.appendNode("a", 0, NodeKind::file, 0, {}));
    EXPECT_FALSE(byNodes.appendNode("b", 0, NodeKind::file, 0, {}));
    EXPECT_EQ(byNodes.count(), 2);

    // Because abc is still admitted, the pool ends at 6 bytes against a limit of 4, and only the
    // next name is refused.
    FileTree byNames("/x", FileTree::defaultMaxNodes, 4);
    EXPECT_TRUE(byNames.appendNode("xyz", -1, NodeKind::directory, 0, {}));
    EXPECT_TRUE(byNames.appendNode("abc", 0, NodeKind::file, 0, {})); // pool held 3 < 4
    EXPECT_FALSE(byNames.appendNode("d", 0, NodeKind::file, 0, {}));
}

TEST(FileTree, AppendingARunEqualsAppendingEachNode) {
    const std::string names = "alpha.bbcc";
    // The room checks below show each entry reads size, name length, kind and flags: lengths 6, 2
    // and 2 split names into alpha., bb and cc.
    const FileTree::NewNode run[] = {{7, 6, NodeKind::file, NodeFlags::hidden},
                                     {0, 2, NodeKind::directory, {}},
                                     {3, 2, NodeKind::symlink, NodeFlags::systemProtected}};
    FileTree bulk("/x");
    FileTree single("/x");
    for (FileTree* tree : {&bulk, &single}) {
        tree->appendNode("x", -1, NodeKind::directory, 0, {});
        tree->appendNode("y", 0, NodeKind::directory, 0, {});
    }
    EXPECT_EQ(bulk.appendNodes(1, names, run), 2);
    std::size_t offset = 0;
    for (const FileTree::NewNode& node : run) {
        single.appendNode(std::string_view(names).substr(offset, node.nameLength), 1, node.kind,
                          node.size, node.flags);
        offset += node.nameLength;
    }
    ASSERT_EQ(bulk.count(), single.count());
    for (NodeIndex i = 0; i < bulk.count(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(bulk.nameBytes(i), single.nameBytes(i));
        EXPECT_EQ(bulk.parent(i), single.parent(i));
        EXPECT_EQ(bulk.kind(i), single.kind(i));
        EXPECT_EQ(bulk.flags(i), single.flags(i));
        EXPECT_EQ(bulk.size(i), single.size(i));
        EXPECT_EQ(bulk.ownSize(i), single.ownSize(i));
        EXPECT_EQ(bulk.itemCount(i), single.itemCount(i));
        EXPECT_FALSE(bulk.hasChildren(i));
    }

    // A run past either limit appends nothing.
    FileTree byNodes("/x", 3);
    byNodes.appendNode("x", -1, NodeKind::directory, 0, {});
    EXPECT_EQ(byNodes.nodeRoom(), 2u);
    // After the root, 2 node slots remain: the 3-node run is refused whole, while 2 nodes fit and
    // start at index 1.
    EXPECT_FALSE(byNodes.appendNodes(0, names, run));
    EXPECT_EQ(byNodes.appendNodes(0, names, std::span(run, 2)), 1);
    EXPECT_EQ(byNodes.nodeRoom(), 0u);
    FileTree byNames("/x", FileTree::defaultMaxNodes, 10);
    byNames.appendNode("x", -1, NodeKind::directory, 0, {});
    EXPECT_EQ(byNames.nameRoom(), 9u);
    // x leaves 9 bytes of room: the 10-byte run is refused, as is a string shorter than the 6
    // bytes the first entry needs; the first two entries take 8 bytes, leaving 1.
    EXPECT_FALSE(byNames.appendNodes(0, names, run));
    EXPECT_FALSE(byNames.appendNodes(0, "alph", std::span(run, 1))) << "names missing";
    EXPECT_EQ(byNames.count(), 1);
    EXPECT_EQ(byNames.appendNodes(0, names, std::span(run, 2)), 1);
    EXPECT_EQ(byNames.nameRoom(), 1u);
}

TEST(FileTree, IndexOutsideTheTreeIsACallerError) {
    SmallTree t;
    // Indexes past the end or below zero throw std::out_of_range.
    EXPECT_THROW((void)t.tree.size(99), std::out_of_range);
    EXPECT_THROW((void)t.tree.name(-1), std::out_of_range);
}
