#pragma once

#include "core/NodeTypes.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace DiskCore {

class FileTree;
struct ProtectionPolicy;

// The never-suggest folders: the review must never mark them or anything inside
// them. Paths compare case-sensitively under Unicode canonical equivalence.
struct SuggestionExclusions {
    std::vector<std::string> paths;

    bool isEmpty() const { return paths.empty(); }
    // The path is an excluded folder or lies inside one.
    bool contains(std::string_view path) const;
    // contains(path), or the path holds an excluded folder.
    bool overlaps(std::string_view path) const;

    bool operator==(const SuggestionExclusions&) const = default;
};

// The AI review's verdict that one folder is safe to delete.
struct SafeMark {
    NodeIndex node = 0;
    std::string category;
    std::string reason;
    std::string confidence; // "high", "medium" or "low"; not validated here
    bool operator==(const SafeMark&) const = default;
};

// The accepted marks keyed by node. No marked node lies inside another.
class SafeSet {
public:
    // What insert() did: the case in `kind`, with `replaced` for added and
    // `reason` for rejected.
    struct InsertResult {
        enum class Kind : std::uint8_t { added, rejected, alreadyCovered };
        Kind kind = Kind::alreadyCovered;
        std::int64_t replaced = 0;
        std::string reason;

        static InsertResult added(std::int64_t replaced) { return {Kind::added, replaced, {}}; }
        static InsertResult rejected(std::string reason) {
            return {Kind::rejected, 0, std::move(reason)};
        }
        static InsertResult alreadyCovered() { return {Kind::alreadyCovered, 0, {}}; }
        bool operator==(const InsertResult&) const = default;
    };

    static constexpr std::string_view notOffered = "not offered for review";
    static constexpr std::string_view lowConfidence = "low confidence";
    static constexpr std::string_view alreadyRemoved = "already removed";
    static constexpr std::string_view neverSuggest = "on the never-suggest list";

    SafeSet() = default;

    const std::map<NodeIndex, SafeMark>& marks() const { return marks_; }
    std::int64_t count() const { return static_cast<std::int64_t>(marks_.size()); }
    bool isEmpty() const { return marks_.empty(); }

    // Accepts the mark only for a folder offered for review (`allowed`) that is
    // alive, unprotected, not excluded and not yet covered; the set changes only
    // when the result is added.
    InsertResult insert(const SafeMark& mark, const std::unordered_set<NodeIndex>& allowed,
                        const FileTree& tree, const ProtectionPolicy& policy,
                        const SuggestionExclusions& excluded);

    // The mark of the node or of its nearest marked ancestor.
    std::optional<SafeMark> covering(NodeIndex node, const FileTree& tree) const;
    bool isMarked(NodeIndex node, const FileTree& tree) const {
        return covering(node, tree).has_value();
    }
    // All marks, larger folders first.
    std::vector<SafeMark> roots(const FileTree& tree) const;
    std::uint64_t totalSize(const FileTree& tree) const;

    // Drops the marks whose path overlaps an exclusion (marks without a path stay).
    void removeExcluded(const SuggestionExclusions& excluded, const FileTree& tree);
    // Drops the marks whose node is no longer alive.
    void prune(const FileTree& tree);

    bool operator==(const SafeSet&) const = default;

private:
    std::map<NodeIndex, SafeMark> marks_;
};

} // namespace DiskCore
