#pragma once

#include "core/ExtensionStat.h"
#include "core/FileURL.h"
#include "core/NodeTypes.h"
#include "core/PodColumn.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace DiskCore {

// The result of one scan: every node in parallel columns of fixed width.
//
// Children of a node occupy one run of consecutive indices and every parent
// precedes its children, so totals are one pass in falling index order. The
// tree is not safe for concurrent use: the scanner's merging thread builds it,
// and afterwards it is read on the main thread only.
class FileTree {
public:
    static constexpr NodeIndex root = 0;
    static constexpr std::int64_t defaultMaxNodes = std::int64_t{1} << 31;
    static constexpr std::uint64_t defaultMaxNamePoolBytes = std::uint64_t{1} << 32;
    static constexpr std::size_t maxNameLength = 65535;

    // The limits exist so that tests can reach them; real trees use the defaults.
    explicit FileTree(std::string rootPath, std::int64_t maxNodes = defaultMaxNodes,
                      std::uint64_t maxNamePoolBytes = defaultMaxNamePoolBytes);
    FileTree(const FileTree&) = delete;
    FileTree& operator=(const FileTree&) = delete;

    const std::string& rootPath() const { return rootPath_; }
    // The scanned folder as the scan found it; none for trees built by hand.
    std::optional<FileIdentity> rootIdentity() const { return rootIdentity_; }
    void setRootIdentity(FileIdentity identity) { rootIdentity_ = identity; }
    std::optional<NodeIndex> hiddenSpaceNode() const { return hiddenSpaceNode_; }
    std::int64_t noAccessCount() const { return noAccessCount_; }
    std::int64_t count() const { return static_cast<std::int64_t>(parents_.size()); }
    std::uint64_t totalSize() const { return size(root); }

    std::uint64_t size(NodeIndex node) const;
    std::uint64_t ownSize(NodeIndex node) const;
    std::int64_t itemCount(NodeIndex node) const;
    NodeKind kind(NodeIndex node) const;
    NodeFlags flags(NodeIndex node) const;
    bool isDirectory(NodeIndex node) const { return kind(node) == NodeKind::directory; }
    std::optional<NodeIndex> parent(NodeIndex node) const;
    std::string name(NodeIndex node) const;
    std::string_view nameBytes(NodeIndex node) const;

    std::vector<NodeIndex> children(NodeIndex node) const;
    const std::vector<NodeIndex>& sortedChildren(NodeIndex node);
    // The order of sortedChildren: larger first; equal sizes by unsigned name
    // bytes, a prefix first; then by index. A binary search over a folder's
    // sorted children with it finds a child's place.
    bool sortsBefore(NodeIndex a, NodeIndex b) const;
    bool hasChildren(NodeIndex node) const;
    bool isAlive(NodeIndex node) const;
    bool isAncestor(NodeIndex ancestor, NodeIndex of) const;
    std::vector<NodeIndex> ancestry(NodeIndex node) const;

    std::optional<std::string> fileSystemPath(NodeIndex node) const;
    std::optional<std::string> path(NodeIndex node) const;
    std::optional<FileURL> url(NodeIndex node) const;

    void remove(std::span<const NodeIndex> nodes);

    std::vector<ExtensionStat> extensionStats(NodeIndex under, std::int64_t limit,
                                              std::int64_t maxVisited) const;

    // Building, used by the scanner (and by tests that build trees by hand).
    // appendNode answers none when the tree is full (node or name-pool limit).
    std::optional<NodeIndex> appendNode(std::string_view name, NodeIndex parent, NodeKind kind,
                                        std::uint64_t size, NodeFlags flags);
    bool canAppend(std::size_t nameLength) const;

    // One node of a run appended by appendNodes.
    struct NewNode {
        std::uint64_t size;
        std::uint16_t nameLength;
        NodeKind kind;
        NodeFlags flags;
    };
    // Appends nodes below parent as consecutive indices, as many appendNode
    // calls would; their names lie back to back at the start of names, which
    // go into the pool in one piece. Answers the first new index, or none and
    // appends nothing when the run does not fit (see nodeRoom, nameRoom).
    std::optional<NodeIndex> appendNodes(NodeIndex parent, std::string_view names,
                                         std::span<const NewNode> nodes);
    // How many more nodes, and name bytes, the tree takes.
    std::size_t nodeRoom() const;
    std::uint64_t nameRoom() const;
    void setChildRun(NodeIndex node, NodeIndex firstChild, std::int32_t childCount);
    void insertFlags(NodeIndex node, NodeFlags flags);
    void setHiddenSpaceNode(NodeIndex node) { hiddenSpaceNode_ = node; }
    void addNoAccess() { ++noAccessCount_; }
    void computeTotals();
    void setHiddenSpace(std::uint64_t bytes);
    void reserve(std::size_t nodes, std::size_t nameBytes);

private:
    std::size_t checked(NodeIndex node) const;

    std::string rootPath_;
    std::optional<FileIdentity> rootIdentity_;
    std::int64_t maxNodes_;
    std::uint64_t maxNamePoolBytes_;

    PodColumn<char> namePool_;
    PodColumn<std::uint32_t> nameOffsets_;
    PodColumn<std::uint16_t> nameLengths_;
    PodColumn<std::int32_t> parents_;
    PodColumn<std::int32_t> firstChildren_;
    PodColumn<std::int32_t> childCounts_;
    PodColumn<std::uint64_t> ownSizes_;
    PodColumn<std::uint64_t> totalSizes_;
    PodColumn<std::uint32_t> itemCounts_;
    PodColumn<NodeKind> kinds_;
    PodColumn<NodeFlags> flagBits_;

    std::unordered_map<NodeIndex, std::vector<NodeIndex>> sortedCache_;
    std::optional<NodeIndex> hiddenSpaceNode_;
    std::int64_t noAccessCount_ = 0;
};

} // namespace DiskCore
