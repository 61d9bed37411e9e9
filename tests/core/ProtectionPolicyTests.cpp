/*
 * Checks ProtectionPolicy, which answers why a path or a tree node may not be moved, with an empty
 * optional when it may. A policy is built from a home directory, and forHost adds Linux top-level
 * folders to the exact set along with a list of Linux system trees. For paths, an exact entry
 * answers first, then the protected trees, out of which /usr/local is carved as allowed, then the
 * host trees; each tree matches only at a component boundary and under canonical equivalence. For
 * nodes, the root, synthetic estimates, system protection and the node's own noUnlink flag come
 * before the path rules.
 */
#include "core/ProtectionPolicy.h"

#include "tests/support/TreeBuilder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace DiskCore;
using TestTree::fromPaths;

namespace {

struct PathRow {
    std::string path;
    std::optional<std::string> reason;
};

const std::optional<std::string> allowed;
// Reason texts copied into strings, so they compare with the optional string that reason returns.
const std::string topLevel(ProtectionReason::topLevelFolder);
const std::string systemPath(ProtectionReason::systemPath);
const std::string linuxPath(ProtectionReason::linuxSystemPath);

// Uses the string_view overload, which judges a path alone, and streams the path when a check
// fails.
void expectReasons(const ProtectionPolicy& policy, const std::vector<PathRow>& rows) {
    for (const PathRow& row : rows)
        EXPECT_EQ(policy.reason(std::string_view(row.path)), row.reason) << row.path;
}

} // namespace

TEST(ProtectionPolicy, ReasonTextsAreExact) {
    // Every reason text is pinned exactly; systemPath and linuxSystemPath share one text, so the
    // path tables below cannot tell those two rules apart by their answers.
    EXPECT_EQ(ProtectionReason::root, "It is the root of the scan");
    EXPECT_EQ(ProtectionReason::synthetic, "It is an estimate of system space, not a file");
    EXPECT_EQ(ProtectionReason::systemProtected, "Protected by the system (the immutable flag)");
    EXPECT_EQ(ProtectionReason::noUnlink, "Linux doesn\xe2\x80\x99t allow moving this folder");
    EXPECT_EQ(ProtectionReason::noPath, "No path to the file");
    EXPECT_EQ(ProtectionReason::topLevelFolder, "Top-level system or user folder");
    EXPECT_EQ(ProtectionReason::systemPath, "Linux system path");
    EXPECT_EQ(ProtectionReason::linuxSystemPath, "Linux system path");
}

TEST(ProtectionPolicy, ListsBuiltFromTheHomeDirectory) {
    const ProtectionPolicy policy("/Users/ann");
    EXPECT_EQ(policy.protectedTrees,
              (std::vector<std::string>{"/System", "/bin", "/sbin", "/usr", "/dev", "/cores",
                                        "/private/var/vm", "/private/var/db", "/Library/Apple",
                                        "/System/Volumes"}));
    // 20 exact entries, some derived from the home directory, such as its Downloads folder.
    EXPECT_EQ(policy.protectedExact.size(), 20u);
    EXPECT_TRUE(policy.protectedExact.contains("/Users/ann/Downloads"));
    EXPECT_EQ(policy.allowedTrees, std::vector<std::string>{"/usr/local"});
    // The plain constructor leaves the Linux trees empty; only forHost fills them.
    EXPECT_TRUE(policy.hostTrees.empty());

    const ProtectionPolicy host = ProtectionPolicy::forHost("/home/ann");
    // forHost keeps the same protected trees, and its exact set grows by the listed Linux
    // top-level folders.
    EXPECT_EQ(host.protectedTrees, ProtectionPolicy("/home/ann").protectedTrees);
    std::set<std::string> exact = ProtectionPolicy("/home/ann").protectedExact;
    exact.insert({"/home", "/root", "/srv", "/mnt", "/media", "/run", "/run/media", "/boot"});
    EXPECT_EQ(host.protectedExact, exact);
    EXPECT_EQ(host.hostTrees,
              (std::vector<std::string>{"/boot", "/etc", "/lib", "/lib32", "/lib64", "/libx32",
                                        "/proc", "/sys", "/snap", "/var/lib"}));
}

TEST(ProtectionPolicy, PathRules) {
    // Exact entries match only the path itself, so Documents is top-level but a.txt inside it is
    // allowed; trees match at a component boundary, so /usr and /usr/bin are system paths while
    // /usrdata is not.
    expectReasons(ProtectionPolicy("/Users/ann"),
                  {
                      {"/usr/local", topLevel},
                      {"/usr/local/bin", allowed},
                      {"/usr/bin", systemPath},
                      {"/usr", systemPath},
                      {"/usrdata", allowed},
                      {"/Users/ann", topLevel},
                      {"/Users/ann/Documents", topLevel},
                      {"/Users/ann/Documents/a.txt", allowed},
                      {"/Users/ann/Movies", allowed},
                      {"/Users/ann/Library/Caches", allowed},
                      {"/Users/bob", allowed},
                      {"/System/Volumes/Data/private", systemPath},
                      {"/Library/Apple/x", systemPath},
                      {"/Library/Caches", allowed},
                      {"/Library", topLevel},
                      {"/", topLevel},
                      {"/System", systemPath},
                      {"/system/x", allowed}, // case-sensitive
                      {"/etc", topLevel},
                      {"/etc/passwd", allowed}, // only the host policy guards Linux trees
                      {"/home", allowed},
                      {"/var/lib/dpkg", allowed},
                  });
}

TEST(ProtectionPolicy, HostPolicyAddsTheLinuxSystemTrees) {
    // The host trees match at component boundaries too, so /libexec and /var/library stay allowed
    // although they begin with /lib and /var/lib.
    expectReasons(ProtectionPolicy::forHost("/home/ann"),
                  {
                      {"/etc", topLevel}, // the exact rule still comes first
                      {"/etc/passwd", linuxPath},
                      {"/boot/vmlinuz", linuxPath},
                      {"/lib", linuxPath},
                      {"/lib64/ld.so", linuxPath},
                      {"/libexec", allowed},
                      {"/proc/1", linuxPath},
                      {"/sys/kernel", linuxPath},
                      {"/snap/core", linuxPath},
                      {"/var/lib", linuxPath},
                      {"/var/lib/dpkg", linuxPath},
                      {"/var/library", allowed},
                      {"/var/cache/apt", allowed},
                      {"/usr/lib/x", systemPath}, // macOS-named rules are checked first
                      {"/usr/local/lib", allowed},
                      {"/home/ann", topLevel},
                      {"/home/ann/Downloads", topLevel},
                      {"/home/ann/.cache", allowed},
                      // The top-level folders themselves, not what lies in them.
                      {"/home", topLevel},
                      {"/home/bob", allowed},
                      {"/root", topLevel},
                      {"/root/.cache", allowed},
                      {"/srv", topLevel},
                      {"/srv/www", allowed},
                      {"/mnt", topLevel},
                      {"/mnt/backup", allowed},
                      {"/media", topLevel},
                      {"/media/ann/USB", allowed},
                      {"/run", topLevel},
                      {"/run/media", topLevel},
                      {"/run/media/ann/USB", allowed},
                      {"/run/user/1000", allowed},
                      {"/boot", topLevel},
                      {"/homework", allowed},
                  });
}

TEST(ProtectionPolicy, PathsCompareUnderCanonicalEquivalence) {
    // The same name in precomposed and decomposed form; the policy must treat them as one path.
    const std::string composed = "/Users/Jos\u00e9";
    const std::string decomposed = "/Users/Jose\u0301";
    // The home is given composed and queried decomposed: the exact entries and the allowed Movies
    // folder follow the home directory either way.
    expectReasons(ProtectionPolicy(composed), {
                                                  {decomposed, topLevel},
                                                  {decomposed + "/Documents", topLevel},
                                                  {decomposed + "/Movies", allowed},
                                              });
    ProtectionPolicy policy(decomposed);
    // A tree pushed after construction is honored and also compared under equivalence; plain Cafe
    // without the accent is a different name, so it stays allowed.
    policy.protectedTrees.push_back("/Volumes/Caf\u00e9");
    expectReasons(policy, {
                              {composed, topLevel},
                              {composed + "/Library", topLevel},
                              {"/Volumes/Cafe\u0301/x", systemPath},
                              {"/Volumes/Cafe/x", allowed},
                          });
}

TEST(ProtectionPolicy, NodeRulesInOrder) {
    // Sealed carries systemProtected and Fixed carries noUnlink, each with a child, to show
    // whether each flag is inherited; Both has both flags, to show which rule comes first.
    auto t = fromPaths({
        {"Users/ann/Sealed/", 0, NodeFlags::systemProtected},
        {"Users/ann/Sealed/file", 5},
        {"Users/ann/Fixed/", 0, NodeFlags::noUnlink},
        {"Users/ann/Fixed/inside", 5},
        {"Users/ann/Both", 5, NodeFlags::noUnlink | NodeFlags::systemProtected},
        {"Users/ann/Movies/clip", 5},
        {"Hidden", 7, {}, NodeKind::synthetic},
        {"usr/bin/ls", 3},
    });
    const ProtectionPolicy policy("/Users/ann");
    // Expected answers follow the rule order: root, synthetic, systemProtected (inherited by
    // Sealed/file and winning over noUnlink on Both), the node's own noUnlink, then the path
    // rules.
    const std::vector<std::pair<std::string, std::optional<std::string>>> rows = {
        {"", std::string(ProtectionReason::root)},
        {"Hidden", std::string(ProtectionReason::synthetic)},
        {"Users/ann/Sealed", std::string(ProtectionReason::systemProtected)},
        {"Users/ann/Sealed/file", std::string(ProtectionReason::systemProtected)},
        {"Users/ann/Both", std::string(ProtectionReason::systemProtected)},
        {"Users/ann/Fixed", std::string(ProtectionReason::noUnlink)},
        {"Users/ann/Fixed/inside", allowed}, // a parent's noUnlink does not count
        {"Users/ann", topLevel},
        {"Users/ann/Movies", allowed},
        {"Users/ann/Movies/clip", allowed},
        {"usr/bin/ls", systemPath},
    };
    for (const auto& [relative, reason] : rows)
        EXPECT_EQ(policy.reason(t[relative], *t.tree), reason) << "/" << relative;
}

TEST(ProtectionPolicy, SyntheticAncestorOutranksSystemProtection) {
    // A node below the estimate (built by hand: the scanner never does this)
    // answers the estimate's reason even when it carries systemProtected.
    auto t = fromPaths({
        {"Estimate/", 0, {}, NodeKind::synthetic},
        {"Estimate/inner", 1, NodeFlags::systemProtected},
    });
    EXPECT_EQ(ProtectionPolicy("/home/x").reason(t["Estimate/inner"], *t.tree),
              std::string(ProtectionReason::synthetic));
}

TEST(ProtectionPolicy, RootAnswersItsOwnReasonWhateverItsPath) {
    // Root paths where the path rules alone would answer differently: / is top-level and
    // /Users/ann/Movies is allowed, yet each root answers with the root reason.
    for (const std::string rootPath : {"/", "/Users/ann/Movies", "/tmp/scan"}) {
        auto t = fromPaths({{"a", 1}}, rootPath);
        EXPECT_EQ(ProtectionPolicy("/Users/ann").reason(FileTree::root, *t.tree),
                  std::string(ProtectionReason::root));
    }
}

TEST(ProtectionPolicy, InvalidUtf8PathsAreRepairedBeforeTheRules) {
    auto t = fromPaths({{"usr/b\xff", 1}, {"opt", 1}, {"o\xffpt", 1}});
    const ProtectionPolicy policy("/Users/ann");
    // After repair, the path still lies under /usr, so the tree rule matches.
    EXPECT_EQ(policy.reason(t["usr/b\xff"], *t.tree), systemPath);
    EXPECT_EQ(policy.reason(t["opt"], *t.tree), topLevel);
    // Repair does not drop the bad byte, so this path does not turn into /opt, and no rule
    // applies.
    EXPECT_EQ(policy.reason(t["o\xffpt"], *t.tree), allowed);
}
