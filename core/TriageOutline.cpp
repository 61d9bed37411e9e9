/*
 * Picks the largest folders under a starting folder for the AI review and then groups them into
 * batches. `make` runs a best-first walk: a size-ordered max-heap starts with the start folder's
 * children, and each folder popped may be offered as a candidate and then has its large enough
 * children pushed, so candidates come out largest first. `batches` takes `make`'s output, sorts it
 * by canonical path and cuts it into runs. Each cut falls where possible where the first three
 * path components change, so related folders stay together.
 */
#include "core/TriageOutline.h"

#include "core/FileTree.h"
#include "core/ProtectionPolicy.h"
#include "core/SafeMarks.h"
#include "core/UnicodeCompare.h"

#include <algorithm>
#include <utility>

namespace DiskCore::TriageOutline {

namespace {

// Number of extension names each candidate carries; extensionFolderCap is passed with it to
// FileTree::extensionStats.
constexpr std::int64_t extensionRows = 3;
constexpr std::int64_t extensionFolderCap = 2000;

// depth counts levels below `from` (1 for its children); size is kept so heap comparisons never go
// back to the tree.
struct HeapEntry {
    NodeIndex node;
    std::int64_t depth;
    std::uint64_t size;
};

// A max-heap on size. Its tie rules decide the order of folders of equal size:
// an entry moves up only past a strictly smaller parent, and down only to a
// strictly larger child (the left one unless the right is strictly larger still).
class SizeHeap {
public:
    bool isEmpty() const { return entries_.empty(); }

    // Sift-up: an entry equal to its parent stops there, so among equal sizes the one pushed
    // earlier stays nearer the top.
    void push(HeapEntry entry) {
        entries_.push_back(entry);
        std::size_t i = entries_.size() - 1;
        while (i > 0) {
            const std::size_t parent = (i - 1) / 2;
            if (!(entries_[parent].size < entries_[i].size))
                break;
            std::swap(entries_[parent], entries_[i]);
            i = parent;
        }
    }

    // Requires a non-empty heap. The last entry replaces the root and sifts down.
    HeapEntry pop() {
        const HeapEntry top = entries_.front();
        const HeapEntry last = entries_.back();
        entries_.pop_back();
        // The popped entry was the only one, so there is nothing to reorder and no front to
        // overwrite.
        if (entries_.empty())
            return top;
        entries_.front() = last;
        const std::size_t n = entries_.size();
        std::size_t i = 0;
        for (;;) {
            std::size_t pick = i;
            const std::size_t left = 2 * i + 1;
            const std::size_t right = left + 1;
            // Each child is compared against the current pick, so the right child wins only when
            // strictly larger than both the parent and the left child.
            if (left < n && entries_[left].size > entries_[pick].size)
                pick = left;
            if (right < n && entries_[right].size > entries_[pick].size)
                pick = right;
            if (pick == i)
                break;
            std::swap(entries_[i], entries_[pick]);
            i = pick;
        }
        return top;
    }

private:
    std::vector<HeapEntry> entries_;
};

// Only directories without noAccess, mountPoint or skipped flags have their children pushed onto
// the heap or are offered.
bool isExplorable(const FileTree& tree, NodeIndex node) {
    return tree.kind(node) == NodeKind::directory &&
           !tree.flags(node).intersects(NodeFlags::noAccess | NodeFlags::mountPoint |
                                        NodeFlags::skipped);
}

bool isExcluded(const FileTree& tree, NodeIndex node, const SuggestionExclusions& excluded) {
    // Skips building the path when no exclusions are set.
    if (excluded.isEmpty())
        return false;
    // A node without a path is never excluded.
    const std::optional<std::string> path = tree.path(node);
    return path && excluded.contains(*path);
}

TriageCandidate candidateFor(const FileTree& tree, NodeIndex node) {
    TriageCandidate candidate{node, tree.size(node), tree.itemCount(node), {}};
    for (ExtensionStat& row : tree.extensionStats(node, extensionRows, extensionFolderCap))
        candidate.topExtensions.push_back(std::move(row.name));
    return candidate;
}

// The first three non-empty components of a path, joined by "/".
std::string_view groupKey(std::string_view path, std::string& scratch) {
    // The result views `scratch`, so it is valid only until the next call; callers copy it.
    // Example: "/a//b/c/d" gives "a/b/c", because the empty components from the leading and
    // doubled slashes are skipped.
    scratch.clear();
    int components = 0;
    std::size_t i = 0;
    while (i < path.size() && components < 3) {
        // find gives npos when no '/' remains; min turns that into the end of the path.
        const std::size_t end = std::min(path.find('/', i), path.size());
        if (end > i) {
            if (components > 0)
                scratch.push_back('/');
            scratch.append(path.substr(i, end - i));
            ++components;
        }
        // May step one past the end; the loop condition then stops.
        i = end + 1;
    }
    return scratch;
}

} // namespace

std::vector<TriageCandidate> make(const FileTree& tree, const ProtectionPolicy& policy,
                                  const SuggestionExclusions& excluded, std::uint64_t minSize,
                                  std::int64_t maxLines, std::int64_t maxDepth, NodeIndex from) {
    // Example: a 200 GB start folder gives a threshold of 200 MB, which wins over the 50 MiB
    // default. The division rounds down.
    const std::uint64_t threshold = std::max(minSize, tree.size(from) / 1000);
    SizeHeap heap;
    // Seeds the heap with the start folder's children at depth 1; `from` itself is never a
    // candidate. These seeds are not filtered by the threshold.
    for (const NodeIndex child : tree.children(from))
        heap.push({child, 1, tree.size(child)});

    std::vector<TriageCandidate> candidates;
    while (static_cast<std::int64_t>(candidates.size()) < maxLines && !heap.isEmpty()) {
        const HeapEntry entry = heap.pop();
        // The heap always yields its largest entry, so once one falls below the threshold every
        // remaining entry does too.
        if (entry.size < threshold)
            break;
        // Such a folder is dropped without its children being pushed.
        if (!isExplorable(tree, entry.node) || isExcluded(tree, entry.node, excluded))
            continue;
        // A folder with a protection reason is left out of the candidates but still explored
        // below.
        if (!policy.reason(entry.node, tree))
            candidates.push_back(candidateFor(tree, entry.node));
        // Folders at maxDepth can be offered, but their children are never pushed.
        if (entry.depth < maxDepth) {
            for (const NodeIndex child : tree.children(entry.node)) {
                const std::uint64_t size = tree.size(child);
                if (size >= threshold)
                    heap.push({child, entry.depth + 1, size});
            }
        }
    }
    return candidates;
}

std::vector<std::vector<TriageCandidate>> batches(const std::vector<TriageCandidate>& candidates,
                                                  const FileTree& tree, std::int64_t maxLines) {
    // candidate points into the caller's vector, which is only read within this call.
    struct Line {
        const TriageCandidate* candidate;
        std::string path; // canonical form, so that byte order is scalar-value order
        std::string key;
    };
    std::vector<Line> lines;
    lines.reserve(candidates.size());
    std::string scratch;
    for (const TriageCandidate& candidate : candidates) {
        // A candidate without a path sorts under the empty string, ahead of all others.
        std::string path = canonicalForm(tree.path(candidate.node).value_or(std::string()));
        std::string key(groupKey(path, scratch));
        lines.push_back({&candidate, std::move(path), std::move(key)});
    }
    // A stable sort keeps make's largest-first order among equal paths.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const Line& a, const Line& b) { return a.path < b.path; });

    std::vector<std::vector<TriageCandidate>> result;
    const auto n = static_cast<std::int64_t>(lines.size());
    std::int64_t l = 0;
    while (l < n) {
        std::int64_t cut = l + 1; // below two lines no cut rule applies: one line a batch
        if (maxLines >= 2) {
            // The rest fits in one batch, which ends the loop.
            if (maxLines >= n - l) {
                cut = n;
            } else {
                const std::int64_t u = l + maxLines;
                const std::int64_t w = l + maxLines * 4 / 5;
                cut = u;
                // Scanning downward takes the largest cut that falls on a key change.
                for (std::int64_t c = u - 1; c >= w; --c) {
                    if (lines[static_cast<std::size_t>(c)].key !=
                        lines[static_cast<std::size_t>(c - 1)].key) {
                        cut = c;
                        break;
                    }
                }
            }
        }
        std::vector<TriageCandidate>& batch = result.emplace_back();
        batch.reserve(static_cast<std::size_t>(cut - l));
        for (std::int64_t k = l; k < cut; ++k)
            batch.push_back(*lines[static_cast<std::size_t>(k)].candidate);
        l = cut;
    }
    return result;
}

} // namespace DiskCore::TriageOutline
