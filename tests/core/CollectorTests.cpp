/*
 * Tests for Collector, the ordered list of nodes picked for collection, run against a small
 * FileTree and a ProtectionPolicy. Each add returns an AddResult. The node is rejected with a
 * reason, reported as already included when it or an ancestor is listed, or added with the count
 * of listed items it replaces. Replaced items leave the list, and the new folder goes to the end.
 * Further tests cover contains, remove, prune after tree removals, totalSize and order-sensitive
 * equality.
 */
#include "core/Collector.h"

#include "core/ProtectionPolicy.h"

#include "tests/core/ResultPrinters.h"
#include "tests/support/TreeBuilder.h"

#include <gtest/gtest.h>

#include <vector>

using namespace DiskCore;
using TestTree::fromPaths;

namespace {

using Result = Collector::AddResult;

// /Users/ann/Projects/{a 10, b 20, Keep/ (systemProtected) with c 5}, /Users/ann/Movies/m 40.
struct CollectorTree : TestTree::BuiltTree {
    // Keep carries the systemProtected flag, so the policy refuses c inside it even when its
    // parent folder is already collected.
    CollectorTree()
        : BuiltTree(fromPaths({
              {"Users/ann/Projects/a", 10},
              {"Users/ann/Projects/b", 20},
              {"Users/ann/Projects/Keep/", 0, NodeFlags::systemProtected},
              {"Users/ann/Projects/Keep/c", 5},
              {"Users/ann/Movies/m", 40},
          })) {}
    // Policy built with the home folder that the tree's paths live under.
    ProtectionPolicy policy{"/Users/ann"};
};

} // namespace

TEST(Collector, AddSequences) {
    // Each row adds its nodes in turn to a fresh collector; the results and the
    // final items are what the rules give.
    struct Row {
        const char* title;
        std::vector<std::string> adds;
        std::vector<Result> results;
        std::vector<std::string> items;
    };
    const std::vector<Row> rows = {
        {"root is rejected", {""}, {Result::rejected("It is the root of the scan")}, {}},
        {"top-level folder is rejected",
         {"Users/ann"},
         {Result::rejected("Top-level system or user folder")},
         {}},
        {"a folder replaces the files collected inside it, at the end",
         {"Users/ann/Projects/a", "Users/ann/Movies/m", "Users/ann/Projects/b",
          "Users/ann/Projects"},
         {Result::added(0), Result::added(0), Result::added(0), Result::added(2)},
         {"Users/ann/Movies/m", "Users/ann/Projects"}},
        {"a file inside a collected folder is already included",
         {"Users/ann/Projects", "Users/ann/Projects/a"},
         {Result::added(0), Result::alreadyIncluded()},
         {"Users/ann/Projects"}},
        {"the same node twice",
         {"Users/ann/Movies/m", "Users/ann/Movies/m"},
         {Result::added(0), Result::alreadyIncluded()},
         {"Users/ann/Movies/m"}},
        {"protection is tested before coverage",
         {"Users/ann/Projects", "Users/ann/Projects/Keep/c"},
         {Result::added(0), Result::rejected("Protected by the system (the immutable flag)")},
         {"Users/ann/Projects"}},
        {"a parent over a nested replacement counts only its direct items",
         {"Users/ann/Projects/a", "Users/ann/Projects", "Users/ann/Movies/m", "Users/ann/Movies"},
         {Result::added(0), Result::added(1), Result::added(0), Result::added(1)},
         {"Users/ann/Projects", "Users/ann/Movies"}},
    };
    for (const Row& row : rows) {
        // Each row starts from a fresh tree and collector, so rows cannot affect each other.
        CollectorTree t;
        Collector collector;
        // Each add is checked against its own expected result, with the add's position in the
        // failure message.
        for (std::size_t k = 0; k < row.adds.size(); ++k)
            EXPECT_EQ(collector.add(t[row.adds[k]], *t.tree, t.policy), row.results[k])
                << row.title << ", add " << k;
        std::vector<NodeIndex> expected;
        for (const std::string& item : row.items)
            expected.push_back(t[item]);
        EXPECT_EQ(collector.items(), expected) << row.title;
    }
}

TEST(Collector, ContainsOnlyTheItemsThemselves) {
    // contains is true only for a listed node itself, not for a descendant it covers or for its
    // ancestors.
    CollectorTree t;
    Collector collector;
    EXPECT_TRUE(collector.isEmpty());
    collector.add(t["Users/ann/Projects"], *t.tree, t.policy);
    EXPECT_FALSE(collector.isEmpty());
    EXPECT_TRUE(collector.contains(t["Users/ann/Projects"]));
    EXPECT_FALSE(collector.contains(t["Users/ann/Projects/a"]));
    EXPECT_FALSE(collector.contains(t["Users/ann"]));
}

TEST(Collector, RemovePruneAndTotalSize) {
    CollectorTree t;
    Collector collector;
    EXPECT_EQ(collector.totalSize(*t.tree), 0u);
    collector.add(t["Users/ann/Projects/a"], *t.tree, t.policy);
    collector.add(t["Users/ann/Movies"], *t.tree, t.policy);
    collector.add(t["Users/ann/Projects/b"], *t.tree, t.policy);
    // 10 + 40 + 20: the sizes of a, Movies and b.
    EXPECT_EQ(collector.totalSize(*t.tree), 70u);

    collector.remove(t["Users/ann/Projects/a"]);
    // Removing a node that is not listed leaves the list unchanged.
    collector.remove(t["Users/ann/Projects/a"]); // not there any more: no change
    EXPECT_EQ(collector.items(),
              (std::vector<NodeIndex>{t["Users/ann/Movies"], t["Users/ann/Projects/b"]}));

    // Moving the parent of a collected file to the Trash kills the file too.
    const NodeIndex projects = t["Users/ann/Projects"];
    t.tree->remove(std::span(&projects, 1));
    // prune drops items whose nodes are no longer in the tree; here b went with Projects.
    collector.prune(*t.tree);
    EXPECT_EQ(collector.items(), std::vector<NodeIndex>{t["Users/ann/Movies"]});
    EXPECT_EQ(collector.totalSize(*t.tree), 40u);
}

TEST(Collector, EqualityFollowsTheItemsInOrder) {
    CollectorTree t;
    Collector first, second;
    first.add(t["Users/ann/Projects/a"], *t.tree, t.policy);
    first.add(t["Users/ann/Projects/b"], *t.tree, t.policy);
    second.add(t["Users/ann/Projects/b"], *t.tree, t.policy);
    second.add(t["Users/ann/Projects/a"], *t.tree, t.policy);
    // The same items in another order compare unequal. Removing b and adding it again moves it to
    // the end, which matches first.
    EXPECT_NE(first, second);
    second.remove(t["Users/ann/Projects/b"]);
    second.add(t["Users/ann/Projects/b"], *t.tree, t.policy);
    EXPECT_EQ(first, second);
}
