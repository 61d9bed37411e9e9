/*
 * Tests for SuggestionExclusions path matching and for SafeSet's insert rules, nesting, root
 * listing, totals, pruning and exclusion removal, all run against a small in-memory tree.
 * MarksTree builds the tree from paths with sizes and holds a ProtectionPolicy rooted at
 * /Users/ann. Its mark() builds a SafeMark for a path, and offer() inserts that mark with every
 * node offered and no exclusions. The table-driven tests build a fresh tree and set for each row,
 * so no insert or removal carries over into the next row.
 */
#include "core/SafeMarks.h"

#include "core/ProtectionPolicy.h"

#include "tests/core/ResultPrinters.h"
#include "tests/support/TreeBuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

using namespace DiskCore;
using TestTree::fromPaths;

namespace {

using Result = SafeSet::InsertResult;

// The letter e followed by U+0301, the combining acute accent. The tree and some entries use the
// precomposed é instead, so the rows check that both spellings match.
const std::string decomposedE = "e\u0301";

// Projects/build and Projects/buildx share a name prefix, for the boundary cases. Hidden is
// synthetic and drives the estimate rejection. The leaf sizes are what the totals in
// RootsTotalsAndPrune add up.
struct MarksTree : TestTree::BuiltTree {
    MarksTree()
        : BuiltTree(fromPaths({
              {"Users/ann/Projects/build/x/obj", 30},
              {"Users/ann/Projects/buildx/y", 20},
              {"Users/ann/Projects/Other/z", 10},
              {"Users/ann/Caches/A/f", 50},
              {"Users/ann/Caches/B/g", 5},
              {"Users/ann/Caf\u00e9/Old/h", 7},
              {"Users/ann/file", 1},
              {"Hidden", 3, {}, NodeKind::synthetic},
          })) {}

    // Every node of the tree offered for review.
    std::unordered_set<NodeIndex> everything() const {
        std::unordered_set<NodeIndex> all;
        // Index 0 up to count - 1, so the root and the intermediate folders made by fromPaths are
        // offered too.
        for (NodeIndex n = 0; n < tree->count(); ++n)
            all.insert(n);
        return all;
    }

    // Category and reason are fixed so that tests can compare whole marks with ==; only the node
    // and the confidence vary.
    SafeMark mark(const std::string& path, std::string confidence = "high") const {
        return {(*this)[path], "cache", "Rebuilt on demand.", std::move(confidence)};
    }

    // Offers a high-confidence mark for the folder, with every node offered.
    Result offer(SafeSet& set, const std::string& path) const {
        // The trailing {} is an empty exclusion list.
        return set.insert(mark(path), everything(), *tree, policy, {});
    }

    // Results of offer are ignored; the set keeps whatever was accepted, in the order offered.
    SafeSet markAll(const std::vector<std::string>& paths) const {
        SafeSet set;
        for (const std::string& path : paths)
            offer(set, path);
        return set;
    }

    // With home at /Users/ann, the "protected" row shows that this folder itself is refused.
    ProtectionPolicy policy{"/Users/ann"};
};

} // namespace

// contains holds for an entry or anything below it. overlaps also holds for an ancestor of an
// entry. Matching breaks only at "/", so "/a" does not cover "/ab". The precomposed and decomposed
// spellings match each other, but case does not fold.
TEST(SuggestionExclusions, ContainsAndOverlaps) {
    struct Row {
        std::vector<std::string> entries;
        std::string path;
        bool contains, overlaps;
    };
    const std::vector<Row> rows = {
        {{}, "/a", false, false},
        {{"/a"}, "/a", true, true},
        {{"/a/"}, "/a/b", true, true},
        {{"/a"}, "/a/b/c", true, true},
        {{"/a"}, "/ab", false, false},
        {{"/a/b"}, "/a", false, true},  // holds an excluded folder
        {{"/a/b"}, "/a/", false, true}, // no second "/" after a trailing one
        {{"/a/b"}, "/a/bc", false, false},
        {{"/a/bc"}, "/a/b", false, false},
        {{"/"}, "/anything", true, true},
        {{"/x", "/a/b"}, "/a", false, true},
        {{"/Users/Jos\u00e9"}, "/Users/Jos" + decomposedE + "/x", true, true},
        {{"/Users/Jos" + decomposedE + "/Projects"}, "/Users/Jos\u00e9", false, true},
        {{"/Users/Jose"}, "/Users/Jos" + decomposedE, false, false},
        {{"/Users/Ann"}, "/Users/ann", false, false},
    };
    for (const Row& row : rows) {
        const SuggestionExclusions excluded{row.entries};
        // isEmpty follows the number of entries, even for the "/" entry that covers everything.
        EXPECT_EQ(excluded.isEmpty(), row.entries.empty());
        EXPECT_EQ(excluded.contains(row.path), row.contains) << row.path;
        EXPECT_EQ(excluded.overlaps(row.path), row.overlaps) << row.path;
    }
}

// added(n) reports how many earlier marks the insert replaced, so a single insert into an empty
// set gives added(0). Only the exact string "low" is refused: "Low" and "medium" pass the
// confidence check.
TEST(SafeSet, InsertRules) {
    struct Row {
        const char* title;
        std::string node;
        std::string confidence;
        Result result;
    };
    const std::vector<Row> rows = {
        {"low confidence", "Users/ann/Caches/A", "low", Result::rejected("low confidence")},
        {"confidence is case-sensitive", "Users/ann/Caches/A", "Low", Result::added(0)},
        {"protected", "Users/ann", "high", Result::rejected("Top-level system or user folder")},
        {"estimate", "Hidden", "high",
         Result::rejected("It is an estimate of system space, not a file")},
        {"excluded folder", "Users/ann/Projects/build", "high",
         Result::rejected("on the never-suggest list")},
        {"holds an excluded folder", "Users/ann/Projects", "high",
         Result::rejected("on the never-suggest list")},
        {"inside an excluded folder", "Users/ann/Projects/build/x", "high",
         Result::rejected("on the never-suggest list")},
        {"shares only a name prefix", "Users/ann/Projects/buildx", "high", Result::added(0)},
        {"excluded under another normalisation", "Users/ann/Caf\u00e9/Old", "medium",
         Result::rejected("on the never-suggest list")},
    };
    // The second entry is written decomposed while the tree node uses é, for the normalisation
    // row.
    const SuggestionExclusions excluded{
        {"/Users/ann/Projects/build", "/Users/ann/Caf" + decomposedE + "/Old"}};
    for (const Row& row : rows) {
        // A fresh tree per row, so an accepted mark never makes a later row report alreadyCovered.
        MarksTree t;
        SafeSet set;
        EXPECT_EQ(set.insert(t.mark(row.node, row.confidence), t.everything(), *t.tree, t.policy,
                             excluded),
                  row.result)
            << row.title;
        // The set grows only when the result is added; a rejection leaves it empty.
        EXPECT_EQ(set.count(), row.result.kind == Result::Kind::added ? 1 : 0) << row.title;
    }
}

TEST(SafeSet, OnlyOfferedNodesAreAccepted) {
    MarksTree t;
    SafeSet set;
    const Result notOffered = Result::rejected("not offered for review");
    const NodeIndex caches = t["Users/ann/Caches"];
    EXPECT_EQ(set.insert(t.mark("Users/ann/Caches"), {}, *t.tree, t.policy, {}), notOffered);
    // A low-confidence mark is still reported as not offered, so the offered check is made before
    // the confidence check.
    EXPECT_EQ(set.insert(t.mark("Users/ann/Caches", "low"), {t["Users/ann/Projects"]}, *t.tree,
                         t.policy, {}),
              notOffered);
    // An index outside the tree, even when offered, is not a folder of this review.
    for (const NodeIndex outside : {NodeIndex{-1}, static_cast<NodeIndex>(t.tree->count())}) {
        const SafeMark bogus{outside, "cache", "r", "high"};
        EXPECT_EQ(set.insert(bogus, {outside, caches}, *t.tree, t.policy, {}), notOffered);
    }
    // None of the rejected inserts left anything behind in the set.
    EXPECT_TRUE(set.isEmpty());
    EXPECT_EQ(set.insert(t.mark("Users/ann/Caches"), {caches}, *t.tree, t.policy, {}),
              Result::added(0));
}

TEST(SafeSet, RemovedNodesAreRejected) {
    MarksTree t;
    SafeSet set;
    const NodeIndex caches = t["Users/ann/Caches"];
    // Removing Caches also takes A below it, so A is refused as already removed rather than
    // offered.
    t.tree->remove(std::span(&caches, 1));
    EXPECT_EQ(t.offer(set, "Users/ann/Caches/A"), Result::rejected("already removed"));
}

// A, B and Other go in with nothing replaced. Caches then replaces A and B, giving added(2). After
// that, A and Caches itself are both covered, which leaves Caches and Other: a count of 2.
TEST(SafeSet, NestingReplacesAndCovers) {
    MarksTree t;
    SafeSet set;
    EXPECT_EQ(t.offer(set, "Users/ann/Caches/A"), Result::added(0));
    EXPECT_EQ(t.offer(set, "Users/ann/Caches/B"), Result::added(0));
    EXPECT_EQ(t.offer(set, "Users/ann/Projects/Other"), Result::added(0));
    EXPECT_EQ(t.offer(set, "Users/ann/Caches"), Result::added(2));
    EXPECT_EQ(t.offer(set, "Users/ann/Caches/A"), Result::alreadyCovered());
    EXPECT_EQ(t.offer(set, "Users/ann/Caches"), Result::alreadyCovered());
    EXPECT_EQ(set.count(), 2);

    // covering finds a mark at or above the node. Users/ann lies above every mark and has none,
    // and Projects only holds the Other mark, so it is not marked.
    EXPECT_EQ(set.covering(t["Users/ann/Caches/A/f"], *t.tree), t.mark("Users/ann/Caches"));
    EXPECT_TRUE(set.isMarked(t["Users/ann/Caches"], *t.tree));
    EXPECT_EQ(set.covering(t["Users/ann"], *t.tree), std::nullopt);
    EXPECT_FALSE(set.isMarked(t["Users/ann/Projects"], *t.tree));
}

TEST(SafeSet, RootsTotalsAndPrune) {
    MarksTree t;
    SafeSet set = t.markAll({"Users/ann/Projects/Other", "Users/ann/Caches/A",
                             "Users/ann/Projects/buildx", "Users/ann/Caches/B"});
    // The roots come back in a fixed order that differs from the order of insertion.
    EXPECT_EQ(
        set.roots(*t.tree),
        (std::vector<SafeMark>{t.mark("Users/ann/Caches/A"), t.mark("Users/ann/Projects/buildx"),
                               t.mark("Users/ann/Projects/Other"), t.mark("Users/ann/Caches/B")}));
    // Other/z 10 + Caches/A/f 50 + buildx/y 20 + Caches/B/g 5 = 85.
    EXPECT_EQ(set.totalSize(*t.tree), 85u);

    // Moving the parent of two marked folders to the Trash drops both marks.
    const NodeIndex caches = t["Users/ann/Caches"];
    // After prune, only buildx 20 and Other 10 remain: 30.
    t.tree->remove(std::span(&caches, 1));
    set.prune(*t.tree);
    EXPECT_EQ(set.roots(*t.tree), (std::vector<SafeMark>{t.mark("Users/ann/Projects/buildx"),
                                                         t.mark("Users/ann/Projects/Other")}));
    EXPECT_EQ(set.totalSize(*t.tree), 30u);
}

TEST(SafeSet, RemoveExcludedDropsOverlappingMarks) {
    MarksTree t;
    SafeSet set = t.markAll({"Users/ann/Projects/build/x", "Users/ann/Projects/buildx",
                             "Users/ann/Caf\u00e9/Old", "Users/ann/Caches/A"});
    ASSERT_EQ(set.count(), 4);

    const SafeSet before = set;
    // An empty exclusion list must leave the set unchanged.
    set.removeExcluded({}, *t.tree);
    EXPECT_EQ(set, before);

    // One entry inside a mark, one holding a mark, one naming a mark in another normalisation.
    set.removeExcluded({{"/Users/ann/Projects/build", "/Users/ann/Caches/A/f",
                         "/Users/ann/Caf" + decomposedE + "/Old"}},
                       *t.tree);
    // marks() yields pairs of a node and its mark.
    std::vector<NodeIndex> left;
    for (const auto& [node, mark] : set.marks())
        left.push_back(node);
    // buildx survives because the entry /Users/ann/Projects/build matches only up to a "/"
    // boundary.
    EXPECT_EQ(left, std::vector<NodeIndex>{t["Users/ann/Projects/buildx"]});
}
