/*
 * Tests TriageOutline::make, which picks folders from a FileTree as cleanup candidates, and
 * TriageOutline::batches, which splits a candidate list into ordered batches. Trees are built from
 * path lists with TestTree::fromPaths, and results are compared as folder paths in output order.
 * The cases pin down the size threshold, which flags and policies exclude a folder, the limits on
 * lines and depth, the order of equal sizes, the data each candidate carries, and how batches are
 * cut and sorted.
 */
#include "core/TriageOutline.h"

#include "core/ProtectionPolicy.h"
#include "core/SafeMarks.h"

#include "tests/support/TreeBuilder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <string>
#include <vector>

using namespace DiskCore;
using TestTree::fromPaths;

namespace {

constexpr std::uint64_t MiB = 1024 * 1024;
// A decimal gigabyte, since the threshold is a thousandth of the scan total in plain bytes.
constexpr std::uint64_t GB = 1000 * 1000 * 1000;
constexpr std::uint64_t minSize = TriageOutline::defaultMinSize;

// The relative paths of the candidates' folders, in the order they came.
std::vector<std::string> pathsOf(const std::vector<TriageCandidate>& candidates,
                                 const FileTree& tree) {
    std::vector<std::string> paths;
    for (const TriageCandidate& c : candidates)
        paths.push_back(tree.path(c.node).value_or("(none)"));
    return paths;
}

std::vector<std::string> outline(const TestTree::BuiltTree& t, const ProtectionPolicy& policy,
                                 const SuggestionExclusions& excluded = {},
                                 std::int64_t maxLines = 600, std::int64_t maxDepth = 12) {
    // Always starts at the root with the default minimum size; only the policy, the exclusions and
    // the limits vary.
    return pathsOf(
        TriageOutline::make(*t.tree, policy, excluded, minSize, maxLines, maxDepth, FileTree::root),
        *t.tree);
}

} // namespace

TEST(TriageOutline, ThresholdIsTheLargerOfMinSizeAndAThousandthOfTheStart) {
    struct Row {
        std::uint64_t bulk; // a file that sets the size of the whole scan
        std::vector<std::string> expected;
    };
    // Beside the bulk: Mid holds 1,500 MiB, Small 60 MiB, Tiny 40 MiB.
    const std::vector<Row> rows = {
        {2000 * GB, {"/Bulk"}},                // about 2 TB: threshold about 2 GB
        {8 * GB, {"/Bulk", "/Mid", "/Small"}}, // under 10 GB: threshold 50 MiB
    };
    // Threshold = max(minSize, total / 1000). A 2000 GB bulk makes it about 2 GB, so only Bulk
    // passes. An 8 GB bulk brings the total to about 9.7 GB, a thousandth of that is under 10 MB,
    // and 50 MiB then admits Mid and Small but not Tiny at 40 MiB.
    for (const Row& row : rows) {
        auto t = fromPaths({
            {"Bulk/blob", row.bulk},
            {"Mid/m", 1500 * MiB},
            {"Small/s", 60 * MiB},
            {"Tiny/t", 40 * MiB},
        });
        std::vector<std::string> got = outline(t, ProtectionPolicy("/home/ann"));
        EXPECT_EQ(got, row.expected) << "scan of " << t.tree->totalSize() << " bytes";
    }
}

TEST(TriageOutline, TwoTerabytesGiveTwoGigabytes) {
    // 2 TB in total: a folder of exactly 2 GB passes, one a byte smaller does not.
    auto t = fromPaths({
        {"Rest/r", 2000 * GB - 4 * GB + 1},
        {"Exact/e", 2 * GB},
        {"Short/s", 2 * GB - 1},
    });
    // Rest is sized so the total is exactly 2000 GB, which makes the threshold exactly 2 GB.
    ASSERT_EQ(t.tree->totalSize(), 2000 * GB);
    EXPECT_EQ(outline(t, ProtectionPolicy("/home/ann")),
              (std::vector<std::string>{"/Rest", "/Exact"}));
}

TEST(TriageOutline, SkipsFlaggedFoldersAndFilesWithTheirContents) {
    auto t = fromPaths({
        {"Locked/", 0, NodeFlags::noAccess},
        {"Locked/Inner/x", 900 * MiB},
        {"Mount/", 0, NodeFlags::mountPoint},
        {"Mount/Inner/x", 800 * MiB},
        {"Skip/", 0, NodeFlags::skipped},
        {"Skip/Inner/x", 700 * MiB},
        {"huge.iso", 1000 * MiB},
        {"Partial/", 0, NodeFlags::partial},
        {"Partial/Inner/x", 600 * MiB},
        {"Link", 650 * MiB, {}, NodeKind::symlink},
    });
    // noAccess, mountPoint and skipped folders drop out along with everything under them; a file
    // or a symlink is never offered however large; a partial folder and the folder inside it still
    // count.
    EXPECT_EQ(outline(t, ProtectionPolicy("/home/ann")),
              (std::vector<std::string>{"/Partial", "/Partial/Inner"}));
}

TEST(TriageOutline, ProtectedFoldersAreExploredButNotOffered) {
    auto t = fromPaths({
        {"Users/ann/Library/Caches/c", 300 * MiB},
        {"Users/ann/Library/Sealed/", 0, NodeFlags::systemProtected},
        {"Users/ann/Library/Sealed/Inner/s", 200 * MiB},
        {"usr/lib/l", 100 * MiB},
    });
    // Only Caches is offered: the folders above it are searched through without being listed, and
    // neither the systemProtected Sealed folder with its content nor usr/lib appears.
    EXPECT_EQ(outline(t, ProtectionPolicy("/Users/ann")),
              (std::vector<std::string>{"/Users/ann/Library/Caches"}));
    // The host policy protects /etc/… and /home itself as well.
    auto linux = fromPaths({{"etc/big/x", 100 * MiB}, {"home/ann/.cache/x", 90 * MiB}});
    EXPECT_EQ(outline(linux, ProtectionPolicy::forHost("/home/ann")),
              (std::vector<std::string>{"/home/ann/.cache"}));
}

TEST(TriageOutline, NeverSuggestFoldersAreDroppedWithTheirContents) {
    auto t = fromPaths({
        {"Work/Project/build/obj/o", 400 * MiB},
        {"Work/Project/src/s", 100 * MiB},
        {"Work/Caf\u00e9/x", 200 * MiB},
    });
    const SuggestionExclusions excluded{{"/Work/Project/build", "/Work/Cafe\u0301"}};
    EXPECT_EQ(outline(t, ProtectionPolicy("/home/ann"), excluded),
              (std::vector<std::string>{"/Work", "/Work/Project", "/Work/Project/src"}));
}

TEST(TriageOutline, LineAndDepthLimits) {
    auto t = fromPaths({
        {"A/B/C/c", 300 * MiB},
        {"A/B/b", 100 * MiB},
        {"D/d", 200 * MiB},
    });
    const ProtectionPolicy policy("/home/ann");
    struct Row {
        std::int64_t maxLines, maxDepth;
        std::vector<std::string> expected;
    };
    // maxLines caps the candidates in output order, and zero or below gives none; maxDepth 1 keeps
    // only top-level folders, and 2 adds A/B.
    const std::vector<Row> rows = {
        {600, 12, {"/A", "/A/B", "/A/B/C", "/D"}},
        {2, 12, {"/A", "/A/B"}},
        {0, 12, {}},
        {-1, 12, {}},
        {600, 1, {"/A", "/D"}},
        {600, 2, {"/A", "/A/B", "/D"}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(outline(t, policy, {}, row.maxLines, row.maxDepth), row.expected)
            << row.maxLines << " lines, depth " << row.maxDepth;
}

TEST(TriageOutline, EqualSizesComeOutInHeapOrder) {
    // Pushed in index order A, B, C, D; the heap's tie rules then give B, C, D, A
    // (a stable sort by size would give B, C, A, D).
    auto t = fromPaths({
        {"A/a", 100 * MiB},
        {"B/b", 200 * MiB},
        {"C/c", 200 * MiB},
        {"D/d", 100 * MiB},
    });
    EXPECT_EQ(outline(t, ProtectionPolicy("/home/ann"), {}, 600, 1),
              (std::vector<std::string>{"/B", "/C", "/D", "/A"}));

    // Five equal sizes come out as A, E, D, C, B, an order that neither index order nor its
    // reverse would give.
    auto five = fromPaths({{"A/x", 60 * MiB},
                           {"B/x", 60 * MiB},
                           {"C/x", 60 * MiB},
                           {"D/x", 60 * MiB},
                           {"E/x", 60 * MiB}});
    EXPECT_EQ(outline(five, ProtectionPolicy("/home/ann"), {}, 600, 1),
              (std::vector<std::string>{"/A", "/E", "/D", "/C", "/B"}));
}

TEST(TriageOutline, CandidateCarriesSizeItemsAndTopExtensions) {
    auto t = fromPaths({
        {"Media/a.mov", 300 * MiB},
        {"Media/Sub/b.jpg", 100 * MiB},
        {"Media/c.txt", 60 * MiB},
        {"Media/d.log", 1},
    });
    const std::vector<TriageCandidate> got = TriageOutline::make(
        *t.tree, ProtectionPolicy("/home/ann"), {}, minSize, 600, 12, FileTree::root);
    ASSERT_EQ(got.size(), 2u);
    // Media holds 300 + 100 + 60 MiB + 1 byte in 5 items (four files and Sub); the extensions are
    // listed largest first, three of them, without the one-byte .log.
    EXPECT_EQ(got[0], (TriageCandidate{t["Media"], 460 * MiB + 1, 5, {".mov", ".jpg", ".txt"}}));
    EXPECT_EQ(got[1], (TriageCandidate{t["Media/Sub"], 100 * MiB, 1, {".jpg"}}));
}

TEST(TriageOutline, StartsBelowAnyFolder) {
    auto t =
        fromPaths({{"Top/In/x", 300 * MiB}, {"Top/Other/y", 100 * MiB}, {"Else/z", 900 * MiB}});
    const auto got =
        TriageOutline::make(*t.tree, ProtectionPolicy("/home/ann"), {}, minSize, 600, 1, t["Top"]);
    EXPECT_EQ(pathsOf(got, *t.tree), (std::vector<std::string>{"/Top/In", "/Top/Other"}));
}

namespace {

struct Group {
    std::string folder;
    int count;
};

// Folders group/f000, group/f001, … for each group, as candidates in that order.
struct BatchTree {
    // Creates one folder per candidate and records the candidates in group order, which is also
    // their path order.
    explicit BatchTree(const std::vector<Group>& groups) : t(fromPaths(nodes(groups))) {
        for (const Group& g : groups) {
            for (int k = 0; k < g.count; ++k)
                candidates.push_back({t[name(g, k)], 0, 0, {}});
        }
    }
    static std::string name(const Group& g, int k) {
        char digits[16];
        // Three-digit padding keeps f010 after f009 when names are compared as strings.
        std::snprintf(digits, sizeof digits, "%03d", k);
        return g.folder + "/f" + digits;
    }
    static std::vector<TestTree::PathRow> nodes(const std::vector<Group>& groups) {
        std::vector<TestTree::PathRow> list;
        for (const Group& g : groups) {
            for (int k = 0; k < g.count; ++k)
                list.push_back({name(g, k) + "/"});
        }
        return list;
    }
    TestTree::BuiltTree t;
    std::vector<TriageCandidate> candidates;
};

std::vector<std::size_t> sizesOf(const std::vector<std::vector<TriageCandidate>>& batches) {
    std::vector<std::size_t> sizes;
    for (const auto& batch : batches)
        sizes.push_back(batch.size());
    return sizes;
}

} // namespace

TEST(TriageBatches, CutsPreferAChangeOfTheLeadingComponents) {
    struct Row {
        std::vector<Group> groups;
        std::int64_t maxLines;
        std::vector<std::size_t> sizes;
    };
    const std::string lib = "Users/ann/Library";
    const std::string movies = "Users/ann/Movies";
    // A batch holds at most maxLines. When a cut is needed, it goes where the first three path
    // components change, if that change falls close enough before the limit; otherwise it goes at
    // the limit. A change at 120 out of 150 still counts, one at 119 does not. maxLines of zero or
    // below acts as one.
    const std::vector<Row> rows = {
        {{{lib, 151}}, 150, {150, 1}},
        {{{lib, 140}, {movies, 11}}, 150, {140, 11}},
        {{{lib, 120}, {movies, 31}}, 150, {120, 31}}, // change right at the window's start
        {{{lib, 119}, {movies, 32}}, 150, {150, 1}},  // change before the window: full cut
        {{{lib, 100}, {movies, 50}}, 150, {150}},     // fits in one batch
        {{{lib, 3}, {movies, 3}}, 2, {2, 1, 2, 1}},
        // Only three components count: Caches and Logs share Users/ann/Library.
        {{{lib + "/Caches", 4}, {lib + "/Logs", 2}, {"Users/bob", 2}}, 5, {5, 3}},
        {{{lib, 3}}, 1, {1, 1, 1}},
        {{{lib, 3}}, 0, {1, 1, 1}},
        {{{lib, 3}}, -7, {1, 1, 1}},
        {{{lib, 3}}, std::numeric_limits<std::int64_t>::max(), {3}},
        {{}, 150, {}},
    };
    for (const Row& row : rows) {
        BatchTree b(row.groups);
        const auto batches = TriageOutline::batches(b.candidates, *b.t.tree, row.maxLines);
        EXPECT_EQ(sizesOf(batches), row.sizes)
            << row.groups.size() << " groups, " << row.maxLines << " lines";
        std::vector<TriageCandidate> joined;
        for (const auto& batch : batches)
            joined.insert(joined.end(), batch.begin(), batch.end());
        EXPECT_EQ(joined, b.candidates) << "every candidate once, in path order";
    }
}

TEST(TriageBatches, SortsByPathUnderCanonicalEquivalence) {
    auto t = fromPaths({
        {"x/Caff/"},
        {"x/Cafe\u0301/"}, // compares as "Café", after "Caff"
        {"x/B/"},
        {"x/a/"},
        {"Estimate", 5, {}, NodeKind::synthetic},
    });
    const std::vector<TriageCandidate> input = {
        {t["x/Cafe\u0301"], 1, 0, {}}, {t["x/a"], 2, 0, {}}, {t["Estimate"], 3, 0, {}},
        {t["x/Caff"], 4, 0, {}},       {t["x/B"], 5, 0, {}}, {t["x/a"], 6, 0, {}},
    };
    const auto batches = TriageOutline::batches(input, *t.tree, 150);
    ASSERT_EQ(batches.size(), 1u);
    // Uppercase B and the two C names sort before lowercase a, so names are compared by code
    // point, not alphabetically without regard to case.
    std::vector<std::uint64_t> order;
    for (const TriageCandidate& c : batches[0])
        order.push_back(c.size);
    // No path sorts first; equal paths keep their order.
    EXPECT_EQ(order, (std::vector<std::uint64_t>{3, 5, 4, 1, 2, 6}));
}
