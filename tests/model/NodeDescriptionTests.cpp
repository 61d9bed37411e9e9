/*
 * Tests describeNode, which turns one node of a built tree into multi-line text. The text holds a
 * header of path, kind, size, item count, flags or protection rule; then the largest contents down
 * to three levels and 25 entries per folder, with the rest folded into one line; then space by
 * file extension over the whole subtree. The fixture fixes US English and a home of /home/ann, so
 * sizes print in kB and MB and paths under home start with ~. Most tests split the text into lines
 * and check single lines. flagsDescription is checked on its own for the fixed order of its words.
 */
#include "model/NodeDescription.h"

#include "core/ProtectionPolicy.h"
#include "platform/AppIdentity.h"
#include "tests/model/QtPrinters.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TreeBuilder.h"

#include <gtest/gtest.h>

using namespace TestTree;
using DiskCore::ProtectionPolicy;

namespace {

// Describes in US English with a home folder of its own.
class NodeDescription : public ::testing::Test {
protected:
    ScopedEnglishLocale english;
    ScopedEnvironment home{"HOME", "/home/ann"};
    // Built for the same folder HOME names, so path shortening and the protection rules describe
    // one host.
    ProtectionPolicy policy = ProtectionPolicy::forHost("/home/ann");
};

// Splitting on '\n' keeps empty strings, so blank separator lines appear as "" in expected lists.
QStringList linesOf(const QString& text) {
    return text.split(QLatin1Char('\n'));
}

} // namespace

TEST_F(NodeDescription, FolderWithContentsThreeLevelsDeepAndExtensions) {
    auto t =
        build({dir("Projects",
                   {dir("app", {dir("build", {dir("out", {dir("deep", {file("huge.o", 5000000)}),
                                                          file("a.o", 1000)}),
                                              file("main.o", 2000)}),
                                file("src.c", 300)}),
                    file("notes.TXT", 1500, NodeFlags::hidden),
                    dir("cache", {file("x.tmp", 100)}, NodeFlags::partial)})},
              "/data/scan");
    // Worked through: 5,000,000 + 1,000 + 2,000 + 300 + 1,500 + 100 = 5,004,900 bytes prints as
    // 5.0 MB, and the 11 items count every file and folder below Projects. Listing stops at the
    // third level, so out/ shows its 3 items but neither deep/ nor a.o. Sizes use 1000-byte units,
    // as 1500 bytes gives 1.5 kB. Extensions are lowercased (.TXT becomes .txt) and ordered by
    // size.
    const QString expected = "Path: /data/scan/Projects\n"
                             "Kind: Folder\n"
                             "Total size: 5.0 MB\n"
                             "Items inside (recursive): 11\n"
                             "\n"
                             "Largest contents (up to 3 levels, 25 per folder):\n"
                             "  - app/ — 5.0 MB, 7 items\n"
                             "    - build/ — 5.0 MB, 5 items\n"
                             "      - out/ — 5.0 MB, 3 items\n"
                             "      - main.o — 2.0 kB\n"
                             "    - src.c — 300 bytes\n"
                             "  - notes.TXT — 1.5 kB [hidden]\n"
                             "  - cache/ — 100 bytes, 1 item [partially read]\n"
                             "    - x.tmp — 100 bytes\n"
                             "\n"
                             "Space by file extension (whole subtree):\n"
                             "  .o — 5.0 MB in 3 items\n"
                             "  .txt — 1.5 kB in 1 item\n"
                             "  .c — 300 bytes in 1 item\n"
                             "  .tmp — 100 bytes in 1 item";
    EXPECT_EQ(describeNode(t["Projects"], *t.tree, policy), expected);
}

TEST_F(NodeDescription, HeaderLinesByNode) {
    auto home = build({file(".profile", 1234, NodeFlags::hidden), dir("empty"),
                       dir("locked", {}, NodeFlags::hidden | NodeFlags::noAccess),
                       synthetic("Hidden & System", 5000)},
                      "/home/ann");
    home.tree->setHiddenSpace(5000);
    const struct {
        std::string node;
        QStringList lines;
    } cases[] = {
        {".profile", {"Path: ~/.profile", "Kind: File", "Total size: 1.2 kB", "Flags: hidden"}},
        {"empty",
         {"Path: ~/empty", "Kind: Folder", "Total size: 0 bytes", "Items inside (recursive): 0", "",
          "Largest contents (up to 3 levels, 25 per folder):"}},
        {"locked",
         {"Path: ~/locked", "Kind: Folder", "Total size: 0 bytes", "Items inside (recursive): 0",
          "Flags: hidden, unreadable, size incomplete", "",
          "Largest contents (up to 3 levels, 25 per folder):"}},
        {"Hidden & System",
         {"Path: Hidden & System", "Kind: System Space", "Total size: 5.0 kB",
          Platform::appName() + " protection rule: deletion is blocked in the app — It is an "
                                "estimate of system space, not a file"}},
    };
    // .profile's 1234 bytes round to 1.2 kB. An empty folder still gets its contents heading with
    // nothing under it. The synthetic node gets a protection rule and no contents section.
    for (const auto& c : cases)
        EXPECT_EQ(linesOf(describeNode(home[c.node], *home.tree, policy)), c.lines) << c.node;
}

TEST_F(NodeDescription, TheScanRootCarriesTheProtectionLine) {
    auto t = build({file("a", 10)}, "/data/scan");
    // Node 0 is the scan root; its fifth line, after path, kind, size and item count, is the
    // protection rule.
    const QStringList lines = linesOf(describeNode(0, *t.tree, policy));
    ASSERT_GE(lines.size(), 5);
    EXPECT_EQ(lines[4], Platform::appName() +
                            " protection rule: deletion is blocked in the app — It is the root "
                            "of the scan");
}

TEST_F(NodeDescription, ListsTwentyFiveChildrenThenTheRest) {
    std::vector<std::uint64_t> sizes;
    for (std::uint64_t i = 1; i <= 30; ++i)
        sizes.push_back(i * 100);
    auto t = build({dir("many", files(sizes))}, "/data/scan");
    const QStringList lines = linesOf(describeNode(t["many"], *t.tree, policy));
    const qsizetype first = lines.indexOf("  - f29 — 3.0 kB");
    ASSERT_EQ(first, 6);
    EXPECT_EQ(lines[first + 24], "  - f5 — 600 bytes");
    // The 25th entry is f5 at 600 bytes; the five smaller files, 100 to 500 bytes, sum to 1,500
    // bytes and fold into one line.
    EXPECT_EQ(lines[first + 25], "  - …and 5 items more, 1.5 kB");
    // The thirty sizes sum to 100 × (1 + … + 30) = 46,500 bytes, all counted under no extension.
    EXPECT_EQ(lines.mid(first + 26), (QStringList{"", "Space by file extension (whole subtree):",
                                                  "  (no extension) — 46.5 kB in 30 items"}));
}

TEST_F(NodeDescription, ControlCharactersInNamesStayOnOneLine) {
    auto t = build({dir("odd\nname", {file("tab\there", 10), file("bell\x07", 5)})}, "/data/scan");
    const QStringList lines = linesOf(describeNode(t["odd\nname"], *t.tree, policy));
    EXPECT_EQ(lines[0], "Path: /data/scan/odd\\nname");
    EXPECT_TRUE(lines.contains("  - tab\\there — 10 bytes"));
    EXPECT_TRUE(lines.contains("  - bell\\u0007 — 5 bytes"));
}

TEST(FlagsDescription, WordsInFixedOrder) {
    const std::pair<NodeFlags, QString> cases[] = {
        {NodeFlags{}, ""},
        {NodeFlags::hardlinkDuplicate | NodeFlags::removed | NodeFlags::skipped |
             NodeFlags::noUnlink,
         ""},
        {NodeFlags::systemProtected | NodeFlags::hidden, "hidden, system protected"},
        {NodeFlags{0xffff},
         "hidden, unreadable, size incomplete, partially read, another volume, not scanned, "
         "system protected"},
        {NodeFlags::mountPoint | NodeFlags::partial, "partially read, another volume, not scanned"},
    };
    // The words keep one order whatever bits are set. hardlinkDuplicate, removed, skipped and
    // noUnlink add no words, and 0xffff yields all seven words in that order.
    for (const auto& [flags, text] : cases)
        EXPECT_EQ(flagsDescription(flags), text) << flags.rawValue;
}
