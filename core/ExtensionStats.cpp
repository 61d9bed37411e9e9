/*
 * Tallies the total size and file count per extension below a node and returns the largest rows.
 * extensionStats walks the folders depth first with an explicit stack, skipping removed children,
 * and feeds each file to an ExtensionTally. The tally maps raw extension bytes to a row index, and
 * through rowFor maps lowercased names to rows, so spellings that differ only in case share one
 * row.
 */
#include "core/FileTree.h"
#include "core/PathExtension.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace DiskCore {

namespace {

constexpr std::string_view noExtensionName = "(no extension)";

// Rows keyed by their lowercased name. Raw extension bytes are looked up
// first, so each distinct spelling ("JPG", "jpg") is lowercased only once.
class ExtensionTally {
public:
    void add(std::string_view rawExtension, std::uint64_t size) {
        auto it = rowOfRaw_.find(rawExtension);
        if (it == rowOfRaw_.end())
            it = rowOfRaw_.emplace(rawExtension, rowFor(rawExtension)).first;
        ExtensionStat& row = rows_[it->second];
        row.size += size;
        row.count += 1;
    }

    // Callable only on an rvalue: it moves rows_ out, so the tally is spent afterwards.
    std::vector<ExtensionStat> largest(std::int64_t limit) && {
        // A negative limit yields no rows, and a limit above the row count keeps them all; with 5
        // rows and limit 3, only the first 3 are sorted and kept.
        const auto n = static_cast<std::size_t>(
            std::clamp<std::int64_t>(limit, 0, static_cast<std::int64_t>(rows_.size())));
        // Equal sizes have no required order; the name makes the result repeatable.
        std::partial_sort(rows_.begin(), rows_.begin() + static_cast<std::ptrdiff_t>(n),
                          rows_.end(), [](const ExtensionStat& a, const ExtensionStat& b) {
                              return a.size != b.size ? a.size > b.size : a.name < b.name;
                          });
        rows_.resize(n);
        return std::move(rows_);
    }

private:
    std::size_t rowFor(std::string_view rawExtension) {
        std::string name =
            rawExtension.empty() ? std::string(noExtensionName) : "." + lowercased(rawExtension);
        // emplace keeps an existing mapping, so a second spelling reuses the first spelling's row.
        const auto [it, added] = rowOfName_.emplace(std::move(name), rows_.size());
        if (added)
            rows_.push_back(ExtensionStat{it->first, 0, 0});
        return it->second;
    }

    std::unordered_map<std::string_view, std::size_t> rowOfRaw_; // views into the name pool
    std::unordered_map<std::string, std::size_t> rowOfName_;
    std::vector<ExtensionStat> rows_;
};

} // namespace

std::vector<ExtensionStat> FileTree::extensionStats(NodeIndex under, std::int64_t limit,
                                                    std::int64_t maxVisited) const {
    // checked throws std::out_of_range when under is not a node of the tree.
    std::vector<NodeIndex> stack{static_cast<NodeIndex>(checked(under))};
    ExtensionTally tally;
    std::int64_t opened = 0;
    while (!stack.empty()) {
        const std::size_t node = static_cast<std::size_t>(stack.back());
        stack.pop_back();
        // Each opened folder counts, the starting node included, so a maxVisited of 0 or less
        // tallies nothing.
        if (opened >= maxVisited)
            break;
        ++opened;
        const NodeIndex first = firstChildren_[node];
        for (std::int32_t k = 0; k < childCounts_[node]; ++k) {
            const std::size_t child = checked(first + k);
            if (flagBits_[child].contains(NodeFlags::removed))
                continue;
            switch (kinds_[child]) {
            case NodeKind::file:
                tally.add(pathExtension(nameBytes(static_cast<NodeIndex>(child))),
                          totalSizes_[child]);
                break;
            case NodeKind::directory:
                stack.push_back(static_cast<NodeIndex>(child));
                break;
            case NodeKind::symlink:
            case NodeKind::other:
            case NodeKind::synthetic:
                break;
            }
        }
    }
    return std::move(tally).largest(limit);
}

} // namespace DiskCore
