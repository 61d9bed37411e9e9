#pragma once

#include "core/NodeTypes.h"

#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace DiskCore {

class FileTree;

// Why a node may not be moved to the Trash or suggested for deletion. The texts
// are shown unchanged in menus, rows, tooltips, notices and the AI prompts.
namespace ProtectionReason {
inline constexpr std::string_view root = "It is the root of the scan";
inline constexpr std::string_view synthetic = "It is an estimate of system space, not a file";
inline constexpr std::string_view systemProtected = "Protected by the system (the immutable flag)";
inline constexpr std::string_view noUnlink = "Linux doesn\u2019t allow moving this folder";
inline constexpr std::string_view noPath = "No path to the file";
inline constexpr std::string_view topLevelFolder = "Top-level system or user folder";
inline constexpr std::string_view systemPath = "Linux system path";
inline constexpr std::string_view linuxSystemPath = "Linux system path";
} // namespace ProtectionReason

// The Linux system trees that the policy for the running host protects as
// whole subtrees, after the platform-neutral rules.
inline constexpr std::array<std::string_view, 10> linuxSystemTrees = {
    "/boot", "/etc", "/lib", "/lib32", "/lib64", "/libx32", "/proc", "/sys", "/snap", "/var/lib",
};

// The Linux counterparts of "/Users" and "/Volumes" and the other top-level
// folders that the policy for the running host protects as exact paths
// (what lies inside them stays collectable).
inline constexpr std::array<std::string_view, 8> linuxTopLevelFolders = {
    "/home", "/root", "/srv", "/mnt", "/media", "/run", "/run/media", "/boot",
};

// Protected trees, protected exact paths and allowed trees, built from the
// user's home directory. All path tests are case-sensitive under Unicode
// canonical equivalence.
struct ProtectionPolicy {
    std::vector<std::string> protectedTrees;
    std::set<std::string> protectedExact;
    std::vector<std::string> allowedTrees;
    // Subtrees protected with "Linux system path"; empty unless built by forHost.
    std::vector<std::string> hostTrees;

    explicit ProtectionPolicy(const std::string& homeDirectory);

    // The policy for the machine the application runs on: the rules above plus
    // the Linux top-level folders and the Linux system trees.
    static ProtectionPolicy forHost(const std::string& homeDirectory);

    // None when the node may be collected or suggested.
    std::optional<std::string> reason(NodeIndex node, const FileTree& tree) const;
    std::optional<std::string> reason(std::string_view path) const;

    bool operator==(const ProtectionPolicy&) const = default;
};

} // namespace DiskCore
