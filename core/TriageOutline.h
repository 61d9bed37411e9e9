#pragma once

#include "core/NodeTypes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace DiskCore {

class FileTree;
struct ProtectionPolicy;
struct SuggestionExclusions;

// One folder offered to the AI review.
struct TriageCandidate {
    NodeIndex node = 0;
    std::uint64_t size = 0;
    std::int64_t items = 0;
    std::vector<std::string> topExtensions; // up to three, largest first
    bool operator==(const TriageCandidate&) const = default;
};

// Chooses the folders for the AI review and cuts them into batches.
namespace TriageOutline {

inline constexpr std::uint64_t defaultMinSize = 52428800; // 50 MiB

// The largest folders below `from`, largest first: at least the larger of
// minSize and a thousandth of the start's size, at most maxLines of them, at
// most maxDepth levels down. Protected folders are not offered but are explored;
// unreadable, mount-point and skipped folders and never-suggest folders are
// neither offered nor explored.
std::vector<TriageCandidate> make(const FileTree& tree, const ProtectionPolicy& policy,
                                  const SuggestionExclusions& excluded, std::uint64_t minSize,
                                  std::int64_t maxLines, std::int64_t maxDepth, NodeIndex from);

// The candidates in path order, cut into batches of at most maxLines, preferring
// cuts where the first three path components change. Below 2 lines a batch
// holds a single candidate.
std::vector<std::vector<TriageCandidate>> batches(const std::vector<TriageCandidate>& candidates,
                                                  const FileTree& tree, std::int64_t maxLines);

} // namespace TriageOutline

} // namespace DiskCore
