/*
 * Decides whether a node or a path may be collected or suggested, answering the reason text when
 * it may not. The node overload settles what the tree itself shows (root, synthetic or
 * system-protected anywhere up the parent chain, noUnlink on the node) and only then falls back to
 * the path overload. The path overload tests exact protected paths first, then allowed trees, then
 * protected trees and finally host trees. forHost adds the Linux folders and trees to the rules
 * the constructor sets up.
 */
#include "core/ProtectionPolicy.h"

#include "core/FileTree.h"
#include "core/UnicodeCompare.h"

#include <algorithm>

namespace DiskCore {

namespace {

// p is one of the trees or lies inside one.
bool inAnyTree(std::string_view path, const std::vector<std::string>& trees) {
    // A path matches when it names one of the trees or lies inside one, so a tree protects itself
    // and all of its contents.
    return std::any_of(trees.begin(), trees.end(), [&](const std::string& tree) {
        return canonicallyEqual(path, tree) || isPathInside(path, tree);
    });
}

} // namespace

ProtectionPolicy::ProtectionPolicy(const std::string& homeDirectory)
    : protectedTrees{"/System",        "/bin",           "/sbin",           "/usr",
                     "/dev",           "/cores",         "/private/var/vm", "/private/var/db",
                     "/Library/Apple", "/System/Volumes"},
      protectedExact{"/",
                     "/Applications",
                     "/Library",
                     "/Users",
                     "/Users/Shared",
                     "/Volumes",
                     "/private",
                     "/private/var",
                     "/private/etc",
                     "/private/tmp",
                     "/etc",
                     "/var",
                     "/tmp",
                     "/opt",
                     "/usr/local",
                     homeDirectory,
                     homeDirectory + "/Library",
                     homeDirectory + "/Desktop",
                     homeDirectory + "/Documents",
                     homeDirectory + "/Downloads"},
      allowedTrees{"/usr/local"} {}

ProtectionPolicy ProtectionPolicy::forHost(const std::string& homeDirectory) {
    ProtectionPolicy policy(homeDirectory);
    // "/boot" is in both Linux lists; because exact paths are tested first, "/boot" itself gets
    // the top-level reason and its contents the Linux system path reason.
    policy.protectedExact.insert(linuxTopLevelFolders.begin(), linuxTopLevelFolders.end());
    policy.hostTrees.assign(linuxSystemTrees.begin(), linuxSystemTrees.end());
    return policy;
}

std::optional<std::string> ProtectionPolicy::reason(NodeIndex node, const FileTree& tree) const {
    if (node == FileTree::root)
        return std::string(ProtectionReason::root);

    // The whole chain from the node up to the root: a synthetic node anywhere
    // outranks a system-protected one anywhere.
    bool synthetic = false;
    bool systemProtected = false;
    // Walks from the node up through each parent until parent() gives none, so a flag or kind on
    // any ancestor counts for the node.
    for (std::optional<NodeIndex> n = node; n; n = tree.parent(*n)) {
        synthetic = synthetic || tree.kind(*n) == NodeKind::synthetic;
        systemProtected = systemProtected || tree.flags(*n).contains(NodeFlags::systemProtected);
    }
    if (synthetic)
        return std::string(ProtectionReason::synthetic);
    if (systemProtected)
        return std::string(ProtectionReason::systemProtected);
    // Unlike the two checks above, noUnlink is read on the node alone, not on its ancestors.
    if (tree.flags(node).contains(NodeFlags::noUnlink))
        return std::string(ProtectionReason::noUnlink);

    const std::optional<std::string> path = tree.path(node);
    // A node the tree cannot give a path for is refused rather than judged by the path rules.
    if (!path)
        return std::string(ProtectionReason::noPath);
    return reason(*path);
}

std::optional<std::string> ProtectionPolicy::reason(std::string_view path) const {
    const CanonicalText p(path);
    const bool exact =
        std::any_of(protectedExact.begin(), protectedExact.end(),
                    [&](const std::string& e) { return canonicallyEqual(p.view(), e); });
    if (exact)
        return std::string(ProtectionReason::topLevelFolder);
    // Allowed trees are tested before protected trees, so "/usr/local/bin" passes although it lies
    // inside "/usr"; "/usr/local" itself was already caught as an exact path above.
    if (inAnyTree(p.view(), allowedTrees))
        return std::nullopt;
    if (inAnyTree(p.view(), protectedTrees))
        return std::string(ProtectionReason::systemPath);
    if (inAnyTree(p.view(), hostTrees))
        return std::string(ProtectionReason::linuxSystemPath);
    return std::nullopt;
}

} // namespace DiskCore
