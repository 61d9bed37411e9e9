#pragma once

#include "core/NodeTypes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace DiskCore {

class FileTree;
struct ProtectionPolicy;

// The nodes chosen for the Trash, in the order they were added. No item is the
// same node as, or lies inside, another item, so no byte is counted twice.
class Collector {
public:
    // What add() did: the case in `kind`, with `replaced` for added and
    // `reason` (the protection reason) for rejected.
    struct AddResult {
        enum class Kind : std::uint8_t { added, rejected, alreadyIncluded };
        Kind kind = Kind::alreadyIncluded;
        std::int64_t replaced = 0;
        std::string reason;

        static AddResult added(std::int64_t replaced) { return {Kind::added, replaced, {}}; }
        static AddResult rejected(std::string reason) {
            return {Kind::rejected, 0, std::move(reason)};
        }
        static AddResult alreadyIncluded() { return {Kind::alreadyIncluded, 0, {}}; }
        bool operator==(const AddResult&) const = default;
    };

    Collector() = default;

    const std::vector<NodeIndex>& items() const { return items_; }
    bool isEmpty() const { return items_.empty(); }
    // True only for an item itself, not for a node inside one.
    bool contains(NodeIndex node) const;

    AddResult add(NodeIndex node, const FileTree& tree, const ProtectionPolicy& policy);
    void remove(NodeIndex node);
    // Drops the items that are no longer alive (after moves to the Trash).
    void prune(const FileTree& tree);
    std::uint64_t totalSize(const FileTree& tree) const;

    bool operator==(const Collector&) const = default;

private:
    std::vector<NodeIndex> items_;
};

} // namespace DiskCore
