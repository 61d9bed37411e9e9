/*
 * Keeps the chosen nodes free of overlap so that no byte is counted twice. add() first asks the
 * protection policy, then turns away a node that an existing item covers, and otherwise removes
 * the items lying inside the new node before appending it. prune() and totalSize() check the list
 * against the tree.
 */
#include "core/Collector.h"

#include "core/FileTree.h"
#include "core/ProtectionPolicy.h"

#include <algorithm>

namespace DiskCore {

bool Collector::contains(NodeIndex node) const {
    return std::find(items_.begin(), items_.end(), node) != items_.end();
}

Collector::AddResult Collector::add(NodeIndex node, const FileTree& tree,
                                    const ProtectionPolicy& policy) {
    if (std::optional<std::string> reason = policy.reason(node, tree))
        return AddResult::rejected(std::move(*reason));
    const bool covered = std::any_of(items_.begin(), items_.end(),
                                     [&](NodeIndex item) { return tree.isAncestor(item, node); });
    if (covered)
        return AddResult::alreadyIncluded();
    const auto inside = std::remove_if(items_.begin(), items_.end(),
                                       [&](NodeIndex item) { return tree.isAncestor(node, item); });
    // The items left in the tail lay inside the new node. For example, with items {a, b, c} where
    // b and c lie under the node, replaced is 2 and the list becomes {a, node}.
    const auto replaced = static_cast<std::int64_t>(items_.end() - inside);
    items_.erase(inside, items_.end());
    items_.push_back(node);
    return AddResult::added(replaced);
}

void Collector::remove(NodeIndex node) {
    std::erase(items_, node);
}

void Collector::prune(const FileTree& tree) {
    // An item whose node is no longer alive in the tree is dropped, so totalSize() never counts
    // its size.
    std::erase_if(items_, [&](NodeIndex item) { return !tree.isAlive(item); });
}

std::uint64_t Collector::totalSize(const FileTree& tree) const {
    std::uint64_t total = 0;
    for (const NodeIndex item : items_)
        total += tree.size(item);
    return total;
}

} // namespace DiskCore
