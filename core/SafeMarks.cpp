/*
 * Keeps the AI review's accepted safe-to-delete marks so that no marked folder lies inside
 * another, and tests paths against the never-suggest folders. insert runs its checks in a fixed
 * order and changes the set only when it adds, dropping any marks beneath the new one. covering
 * walks the parent chain to find the nearest mark. removeExcluded and prune drop marks after the
 * exclusions change or nodes are removed.
 */
#include "core/SafeMarks.h"

#include "core/FileTree.h"
#include "core/ProtectionPolicy.h"
#include "core/UnicodeCompare.h"

#include <algorithm>

namespace DiskCore {

namespace {

// The entry as a folder that paths lie inside: an entry that already ends in
// "/" expects no second one.
std::string_view asFolder(std::string_view path) {
    // Only one trailing slash is dropped: "/a/" becomes "/a".
    if (path.ends_with('/'))
        path.remove_suffix(1);
    return path;
}

} // namespace

bool SuggestionExclusions::contains(std::string_view path) const {
    return std::any_of(paths.begin(), paths.end(), [&](const std::string& entry) {
        // The entry is compared whole for equality and as a folder for containment.
        return canonicallyEqual(entry, path) || isPathInside(path, asFolder(entry));
    });
}

bool SuggestionExclusions::overlaps(std::string_view path) const {
    if (contains(path))
        return true;
    const std::string_view folder = asFolder(path);
    // Also true when the path holds an excluded entry: path "/a" with excluded "/a/b" overlaps,
    // since marking "/a" would take "/a/b" with it.
    return std::any_of(paths.begin(), paths.end(),
                       [&](const std::string& entry) { return isPathInside(entry, folder); });
}

SafeSet::InsertResult SafeSet::insert(const SafeMark& mark,
                                      const std::unordered_set<NodeIndex>& allowed,
                                      const FileTree& tree, const ProtectionPolicy& policy,
                                      const SuggestionExclusions& excluded) {
    const NodeIndex n = mark.node;
    // The index is checked against the tree's range before any tree lookup below uses it.
    if (!allowed.contains(n) || n < 0 || n >= tree.count())
        return InsertResult::rejected(std::string(notOffered));
    // Only the exact text "low" is refused; any other confidence text passes.
    if (mark.confidence == "low")
        return InsertResult::rejected(std::string(lowConfidence));
    if (!tree.isAlive(n))
        return InsertResult::rejected(std::string(alreadyRemoved));
    if (std::optional<std::string> reason = policy.reason(n, tree))
        return InsertResult::rejected(std::move(*reason));
    if (!excluded.isEmpty()) {
        const std::optional<std::string> path = tree.path(n);
        if (path && excluded.overlaps(*path))
            return InsertResult::rejected(std::string(neverSuggest));
    }
    // When the node or an ancestor is already marked, nothing changes.
    if (covering(n, tree))
        return InsertResult::alreadyCovered();
    // Marks inside the new one are removed and counted: with marks on "/a/b" and "/a/c", inserting
    // "/a" reports 2 replaced.
    const auto replaced = static_cast<std::int64_t>(
        std::erase_if(marks_, [&](const auto& entry) { return tree.isAncestor(n, entry.first); }));
    marks_.insert_or_assign(n, mark);
    return InsertResult::added(replaced);
}

std::optional<SafeMark> SafeSet::covering(NodeIndex node, const FileTree& tree) const {
    if (marks_.empty())
        return std::nullopt;
    // Stops at the nearest marked node; the set holds no nested marks, so at most one match lies
    // on the chain.
    for (std::optional<NodeIndex> n = node; n; n = tree.parent(*n)) {
        if (const auto it = marks_.find(*n); it != marks_.end())
            return it->second;
    }
    return std::nullopt;
}

std::vector<SafeMark> SafeSet::roots(const FileTree& tree) const {
    std::vector<SafeMark> list;
    list.reserve(marks_.size());
    for (const auto& entry : marks_)
        list.push_back(entry.second);
    // Stable sort keeps ascending node order among folders of equal size.
    std::stable_sort(list.begin(), list.end(), [&](const SafeMark& a, const SafeMark& b) {
        return tree.size(a.node) > tree.size(b.node);
    });
    return list;
}

std::uint64_t SafeSet::totalSize(const FileTree& tree) const {
    std::uint64_t total = 0;
    // Since no mark lies inside another, no bytes are counted twice.
    for (const auto& entry : marks_)
        total += tree.size(entry.first);
    return total;
}

void SafeSet::removeExcluded(const SuggestionExclusions& excluded, const FileTree& tree) {
    if (excluded.isEmpty())
        return;
    std::erase_if(marks_, [&](const auto& entry) {
        const std::optional<std::string> path = tree.path(entry.first);
        // A mark whose path cannot be built is kept.
        return path && excluded.overlaps(*path);
    });
}

void SafeSet::prune(const FileTree& tree) {
    std::erase_if(marks_, [&](const auto& entry) { return !tree.isAlive(entry.first); });
}

} // namespace DiskCore
