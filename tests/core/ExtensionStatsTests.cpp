/*
 * Checks the per-extension size table that FileTree::extensionStats returns for a start node, a
 * row limit and a cap on visited folders, along with the pathExtension and lowercasing helpers it
 * rests on. Table cases cover case folding, names without an extension, which node kinds count,
 * the limit, the folder cap and the order in which folders are opened, and the repair of invalid
 * UTF-8 before lowercasing.
 */
#include "core/PathExtension.h"
#include "tests/support/TreeBuilder.h"

#include <gtest/gtest.h>

#include <limits>

using namespace DiskCore;
using namespace TestTree;

namespace {

// The largest int64, so the folder cap is never reached and every folder below the start node is
// opened.
constexpr std::int64_t unlimited = std::numeric_limits<std::int64_t>::max();
// Row name for files whose last-dot rule yields nothing: in NoExtension, Makefile, .bashrc, notes.
// and . add up to 1+2+4+8 = 15 bytes over 4 files, while ..hidden still counts as .hidden.
const std::string noExtension = "(no extension)";

struct StatsCase {
    std::string what;
    std::vector<Entry> entries;
    std::string under; // path of the start node, "" for the root
    // Most rows returned; LimitZero and NegativeLimit show that zero or a negative value gives no
    // rows at all.
    std::int64_t limit;
    // Most folders opened, the start node included: with 1 only the start node's own files count,
    // and with 0 or below nothing does.
    std::int64_t maxVisited;
    std::vector<ExtensionStat> expected; // distinct sizes, so the order is fixed
};

class ExtensionStatsTable : public ::testing::TestWithParam<StatsCase> {};

// One body serves every case, and the whole row vector is compared, so the order, each byte total
// and each file count must all match.
TEST_P(ExtensionStatsTable, RowsBiggestFirst) {
    const StatsCase& c = GetParam();
    const BuiltTree t = build(c.entries);
    EXPECT_EQ(t.tree->extensionStats(t[c.under], c.limit, c.maxVisited), c.expected);
}

// Both folders below the root hold one file each; A is pushed first, so the
// walk opens B first.
std::vector<Entry> twoFolders() {
    // top.txt sits directly under the root, so it counts even when no folder below is opened.
    return {dir("A", {file("a.aaa", 1)}), dir("B", {file("b.bbb", 2)}), file("top.txt", 4)};
}

// The name generator returns each case's what field, so a failure reads, for example,
// FileTree/ExtensionStatsTable.RowsBiggestFirst/LimitZero.
INSTANTIATE_TEST_SUITE_P(
    FileTree, ExtensionStatsTable,
    ::testing::Values(
        StatsCase{"CaseFolded",
                  {file("A.JPG", 1), file("b.jpg", 2), file("c.Jpeg", 8)},
                  "",
                  10,
                  unlimited,
                  {{".jpeg", 8, 1}, {".jpg", 3, 2}}},
        StatsCase{"NoExtension",
                  {file("Makefile", 1), file(".bashrc", 2), file("notes.", 4), file(".", 8),
                   file("..hidden", 16), file("archive.tar.GZ", 32)},
                  "",
                  10,
                  unlimited,
                  {{".gz", 32, 1}, {".hidden", 16, 1}, {noExtension, 15, 4}}},
        StatsCase{"HardLinkDuplicateStillCounts",
                  {file("a.dat", 7), file("b.dat", 0, NodeFlags::hardlinkDuplicate)},
                  "",
                  10,
                  unlimited,
                  {{".dat", 7, 2}}},
        StatsCase{"OnlyRegularFilesCount",
                  {link("x.txt", 5), other("fifo.txt", 6), synthetic("Hidden & System", 9),
                   file("y.txt", 1), dir("folder.txt")},
                  "",
                  10,
                  unlimited,
                  {{".txt", 1, 1}}},
        StatsCase{"DeepFilesCount",
                  {dir("a", {dir("b", {dir("c", {file("deep.log", 3)})})}), file("top.log", 4)},
                  "",
                  10,
                  unlimited,
                  {{".log", 7, 2}}},
        StatsCase{"StartNodeIsASubfolder",
                  {dir("a", {file("in.txt", 3), dir("b", {file("deeper.bin", 5)})}),
                   file("out.txt", 100)},
                  "a",
                  10,
                  unlimited,
                  {{".bin", 5, 1}, {".txt", 3, 1}}},
        StatsCase{"StartNodeIsAFile", {file("a.txt", 3)}, "a.txt", 10, unlimited, {}},
        StatsCase{"LimitZero", {file("a.txt", 3)}, "", 0, unlimited, {}},
        StatsCase{"NegativeLimit", {file("a.txt", 3)}, "", -1, unlimited, {}},
        StatsCase{"LimitAboveRowCount",
                  {file("a.x", 1), file("b.y", 2), file("c.z", 4)},
                  "",
                  10,
                  unlimited,
                  {{".z", 4, 1}, {".y", 2, 1}, {".x", 1, 1}}},
        StatsCase{"LimitCutsSmallestRows",
                  {file("a.x", 1), file("b.y", 2), file("c.z", 4)},
                  "",
                  2,
                  unlimited,
                  {{".z", 4, 1}, {".y", 2, 1}}},
        StatsCase{"CapOneCountsOnlyDirectFiles", twoFolders(), "", 10, 1, {{".txt", 4, 1}}},
        StatsCase{"CapOpensLastPushedFolderFirst",
                  twoFolders(),
                  "",
                  10,
                  2,
                  {{".txt", 4, 1}, {".bbb", 2, 1}}},
        StatsCase{"CapZeroIsEmpty", twoFolders(), "", 10, 0, {}},
        StatsCase{"NegativeCapIsEmpty", twoFolders(), "", 10, -5, {}},
        StatsCase{"NonAsciiLowercased",
                  {file("Foto.ÄÖÜ", 1), file("x.äöü", 2), file("Ωmega.ΣΤ", 8)},
                  "",
                  10,
                  unlimited,
                  {{".στ", 8, 1}, {".äöü", 3, 2}}},
        StatsCase{"InvalidUtf8Repaired",
                  {file("a.\xff"
                        "JPG",
                        1),
                   file("b.\xfe"
                        "jpg",
                        2)},
                  "",
                  10,
                  unlimited,
                  {{".\xEF\xBF\xBDjpg", 3, 2}}}),
    [](const auto& info) { return info.param.what; });

// With a cap of 2, the root plus one folder, the expected .iso row holds only kept's 5 bytes, so
// the 50 bytes under the removed folder never enter the table.
TEST(ExtensionStats, RemovedFolderIsNotOpened) {
    BuiltTree t = build(
        {dir("kept", {file("b.iso", 5)}), dir("gone", {file("a.iso", 50)}), file("c.txt", 1)});
    const NodeIndex gone = t["gone"];
    t.tree->remove(std::span(&gone, 1));
    // Pushed last, the removed folder would be opened first and use up the cap.
    EXPECT_EQ(t.tree->extensionStats(FileTree::root, 10, 2),
              (std::vector<ExtensionStat>{{".iso", 5, 1}, {".txt", 1, 1}}));
}

// Three rows tie at 4 bytes and the limit is 2: exactly two rows with distinct names come back,
// and which two is left unchecked.
TEST(ExtensionStats, EqualSizesGiveEveryRow) {
    const BuiltTree t = build({file("a.x", 4), file("b.y", 4), file("c.z", 4)});
    const auto rows = t.tree->extensionStats(FileTree::root, 2, unlimited);
    ASSERT_EQ(rows.size(), 2u);
    for (const ExtensionStat& row : rows)
        EXPECT_EQ(row.size, 4u);
    EXPECT_NE(rows[0].name, rows[1].name);
}

// The extension is the text after the last dot, without the dot; a dot that starts the name opens
// none, so .bashrc gives nothing while ..a gives a, and a trailing dot or an empty name gives an
// empty string.
TEST(PathExtension, LastDotRule) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"photo.JPG", "JPG"},     {"a.tar.gz", "gz"}, {"Makefile", ""}, {".bashrc", ""},
        {"trailing.", ""},        {".", ""},          {"..", ""},       {"..a", "a"},
        {".config.json", "json"}, {"", ""},
    };
    for (const auto& [name, extension] : cases)
        EXPECT_EQ(pathExtension(name), extension) << name;
}

TEST(PathExtension, LowercasingUsesTheRootLocale) {
    // Root locale: no Turkish dotless i; the dotted capital I keeps its dot.
    EXPECT_EQ(lowercased("PNG"), "png");
    EXPECT_EQ(lowercased("I"), "i");
    EXPECT_EQ(lowercased("\xC4\xB0"), "i\xCC\x87");
    EXPECT_EQ(lowercased("ÉTÉ"), "été");
    // An invalid byte after the dot is repaired before lowercasing, the same repair the
    // InvalidUtf8Repaired case expects.
    EXPECT_EQ(lowercasedPathExtension("x.\xC3"), "\xEF\xBF\xBD");
}

} // namespace
