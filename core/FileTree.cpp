#include "core/FileTree.h"

#include "core/Utf8.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace DiskCore {

FileTree::FileTree(std::string rootPath, std::int64_t maxNodes, std::uint64_t maxNamePoolBytes)
    : rootPath_(std::move(rootPath)), maxNodes_(maxNodes), maxNamePoolBytes_(maxNamePoolBytes) {}

std::size_t FileTree::checked(NodeIndex node) const {
    if (node < 0 || static_cast<std::size_t>(node) >= parents_.size())
        throw std::out_of_range("node index outside the tree");
    return static_cast<std::size_t>(node);
}

std::uint64_t FileTree::size(NodeIndex node) const {
    return totalSizes_[checked(node)];
}
std::uint64_t FileTree::ownSize(NodeIndex node) const {
    return ownSizes_[checked(node)];
}
std::int64_t FileTree::itemCount(NodeIndex node) const {
    return itemCounts_[checked(node)];
}
NodeKind FileTree::kind(NodeIndex node) const {
    return kinds_[checked(node)];
}
NodeFlags FileTree::flags(NodeIndex node) const {
    return flagBits_[checked(node)];
}

std::optional<NodeIndex> FileTree::parent(NodeIndex node) const {
    const NodeIndex p = parents_[checked(node)];
    if (p < 0)
        return std::nullopt;
    return p;
}

std::string_view FileTree::nameBytes(NodeIndex node) const {
    const std::size_t i = checked(node);
    return {namePool_.data() + nameOffsets_[i], nameLengths_[i]};
}

std::string FileTree::name(NodeIndex node) const {
    return repairUtf8(nameBytes(node));
}

std::vector<NodeIndex> FileTree::children(NodeIndex node) const {
    const std::size_t i = checked(node);
    std::vector<NodeIndex> result;
    const std::int32_t n = childCounts_[i];
    if (n <= 0)
        return result;
    result.reserve(static_cast<std::size_t>(n));
    const NodeIndex first = firstChildren_[i];
    for (std::int32_t k = 0; k < n; ++k) {
        const NodeIndex child = first + k;
        if (!flagBits_[checked(child)].contains(NodeFlags::removed))
            result.push_back(child);
    }
    return result;
}

bool FileTree::hasChildren(NodeIndex node) const {
    const std::size_t i = checked(node);
    const NodeIndex first = firstChildren_[i];
    for (std::int32_t k = 0; k < childCounts_[i]; ++k) {
        if (!flagBits_[checked(first + k)].contains(NodeFlags::removed))
            return true;
    }
    return false;
}

const std::vector<NodeIndex>& FileTree::sortedChildren(NodeIndex node) {
    checked(node);
    if (const auto it = sortedCache_.find(node); it != sortedCache_.end())
        return it->second;
    std::vector<NodeIndex> list = children(node);
    // Larger first; equal sizes by unsigned name bytes (a prefix first); stable for the rest.
    std::stable_sort(list.begin(), list.end(), [this](NodeIndex a, NodeIndex b) {
        const std::uint64_t sa = totalSizes_[static_cast<std::size_t>(a)];
        const std::uint64_t sb = totalSizes_[static_cast<std::size_t>(b)];
        if (sa != sb)
            return sa > sb;
        const std::string_view na = nameBytes(a);
        const std::string_view nb = nameBytes(b);
        const int c = std::memcmp(na.data(), nb.data(), std::min(na.size(), nb.size()));
        if (c != 0)
            return c < 0;
        return na.size() < nb.size();
    });
    return sortedCache_.emplace(node, std::move(list)).first->second;
}

bool FileTree::isAlive(NodeIndex node) const {
    NodeIndex n = node;
    while (n >= 0) {
        const std::size_t i = checked(n);
        if (flagBits_[i].contains(NodeFlags::removed))
            return false;
        n = parents_[i];
    }
    return true;
}

bool FileTree::isAncestor(NodeIndex ancestor, NodeIndex of) const {
    checked(ancestor);
    NodeIndex b = of;
    while (b > ancestor) {
        const NodeIndex p = parents_[checked(b)];
        if (p == -1)
            break;
        b = p;
    }
    return b == ancestor;
}

std::vector<NodeIndex> FileTree::ancestry(NodeIndex node) const {
    std::vector<NodeIndex> chain;
    for (NodeIndex n = node; n >= 0; n = parents_[checked(n)])
        chain.push_back(n);
    std::reverse(chain.begin(), chain.end());
    return chain;
}

std::optional<std::string> FileTree::fileSystemPath(NodeIndex node) const {
    const std::vector<NodeIndex> chain = ancestry(node);
    for (const NodeIndex n : chain) {
        if (kinds_[static_cast<std::size_t>(n)] == NodeKind::synthetic)
            return std::nullopt;
    }
    std::string result = rootPath_;
    for (std::size_t k = 1; k < chain.size(); ++k) {
        if (result.empty() || result.back() != '/')
            result.push_back('/');
        result.append(nameBytes(chain[k]));
    }
    return result;
}

std::optional<std::string> FileTree::path(NodeIndex node) const {
    auto bytes = fileSystemPath(node);
    if (!bytes)
        return std::nullopt;
    return repairUtf8(*bytes);
}

std::optional<FileURL> FileTree::url(NodeIndex node) const {
    auto bytes = fileSystemPath(node);
    if (!bytes)
        return std::nullopt;
    return FileURL{std::move(*bytes), kind(node) == NodeKind::directory};
}

void FileTree::remove(std::span<const NodeIndex> nodes) {
    for (const NodeIndex node : nodes) {
        if (node == root || !isAlive(node))
            continue;
        const std::size_t i = checked(node);
        const std::uint64_t s = totalSizes_[i];
        const std::uint32_t c = itemCounts_[i];
        flagBits_[i].insert(NodeFlags::removed);
        for (NodeIndex a = parents_[i]; a >= 0; a = parents_[static_cast<std::size_t>(a)]) {
            totalSizes_[static_cast<std::size_t>(a)] -= s;
            itemCounts_[static_cast<std::size_t>(a)] -= c + 1u;
        }
    }
    sortedCache_.clear();
}

bool FileTree::canAppend(std::size_t nameLength) const {
    return count() < maxNodes_ &&
           namePool_.size() + std::min(nameLength, maxNameLength) <= maxNamePoolBytes_;
}

std::optional<NodeIndex> FileTree::appendNode(std::string_view name, NodeIndex parent,
                                              NodeKind kind, std::uint64_t size, NodeFlags flags) {
    if (count() >= maxNodes_ || namePool_.size() >= maxNamePoolBytes_)
        return std::nullopt;
    const auto index = static_cast<NodeIndex>(count());
    const std::size_t length = std::min(name.size(), maxNameLength);
    nameOffsets_.push_back(static_cast<std::uint32_t>(namePool_.size()));
    namePool_.append(name.data(), length);
    nameLengths_.push_back(static_cast<std::uint16_t>(length));
    parents_.push_back(parent);
    firstChildren_.push_back(0);
    childCounts_.push_back(0);
    ownSizes_.push_back(size);
    totalSizes_.push_back(size);
    itemCounts_.push_back(0);
    kinds_.push_back(kind);
    flagBits_.push_back(flags);
    return index;
}

void FileTree::setChildRun(NodeIndex node, NodeIndex firstChild, std::int32_t childCount) {
    const std::size_t i = checked(node);
    firstChildren_[i] = firstChild;
    childCounts_[i] = childCount;
}

void FileTree::insertFlags(NodeIndex node, NodeFlags flags) {
    flagBits_[checked(node)].insert(flags);
}

void FileTree::reserve(std::size_t nodes, std::size_t nameBytes) {
    namePool_.reserve(nameBytes);
    nameOffsets_.reserve(nodes);
    nameLengths_.reserve(nodes);
    parents_.reserve(nodes);
    firstChildren_.reserve(nodes);
    childCounts_.reserve(nodes);
    ownSizes_.reserve(nodes);
    totalSizes_.reserve(nodes);
    itemCounts_.reserve(nodes);
    kinds_.reserve(nodes);
    flagBits_.reserve(nodes);
}

void FileTree::computeTotals() {
    const std::size_t n = parents_.size();
    if (n == 0)
        return;
    std::memcpy(totalSizes_.data(), ownSizes_.data(), n * sizeof(std::uint64_t));
    std::fill(itemCounts_.begin(), itemCounts_.end(), 0u);
    for (std::size_t j = n; j-- > 1;) {
        if (flagBits_[j].contains(NodeFlags::removed))
            continue;
        const auto p = static_cast<std::size_t>(parents_[j]);
        totalSizes_[p] += totalSizes_[j];
        itemCounts_[p] += itemCounts_[j] + 1u;
    }
    sortedCache_.clear();
}

void FileTree::setHiddenSpace(std::uint64_t bytes) {
    if (!hiddenSpaceNode_)
        return;
    const std::size_t h = checked(*hiddenSpaceNode_);
    if (bytes > 0) {
        ownSizes_[h] = bytes;
        totalSizes_[h] = bytes;
        totalSizes_[root] += bytes;
    } else {
        flagBits_[h].insert(NodeFlags::removed);
        itemCounts_[root] -= 1u;
    }
    sortedCache_.clear();
}

} // namespace DiskCore
