#pragma once

#include "core/NodeTypes.h"
#include "core/TriageOutline.h"
#include "model/ClaudeCLI.h"

#include <QJsonValue>
#include <QMetaType>
#include <QString>

#include <cstdint>
#include <optional>
#include <stop_token>
#include <unordered_set>
#include <variant>
#include <vector>

namespace DiskCore {
class FileTree;
struct ProtectionPolicy;
struct SuggestionExclusions;
} // namespace DiskCore

// One folder that the tool names as safe to delete.
struct TriageItem {
    qint64 id = 0; // the number in square brackets of one batch line
    QString category;
    QString reason;
    QString confidence;

    bool operator==(const TriageItem&) const = default;

    // All four keys required, other keys ignored; id must be a whole number
    // within the signed 64-bit range; category and confidence take any string.
    static std::optional<TriageItem> fromJson(const QJsonValue& json);
};

// One request of the AI review: its prompt and the nodes its answer may name.
struct TriageBatch {
    QString text;
    std::unordered_set<DiskCore::NodeIndex> allowed;

    TriageBatch() = default;
    TriageBatch(QString text, std::unordered_set<DiskCore::NodeIndex> allowed)
        : text(std::move(text)), allowed(std::move(allowed)) {}
    // The batch of one group of candidates, lines in the group's order.
    TriageBatch(const std::vector<DiskCore::TriageCandidate>& candidates,
                const DiskCore::FileTree& tree);

    // "[id] path — size, items, mostly ext ext": the path with "~" for the
    // home folder (the name when the node has no path), control characters in
    // it written as escapes so that a name cannot start a line of its own.
    static QString line(const DiskCore::TriageCandidate& candidate, const DiskCore::FileTree& tree);

    bool operator==(const TriageBatch&) const = default;
};

// The runner's report for one batch.
struct TriageEvent {
    enum class Kind { batchDone, batchFailed };

    Kind kind = Kind::batchFailed;
    qint64 index = 0; // the batch's position in the review, from 0
    // batchDone: the answer's items, unfiltered and in the answer's order, and
    // the batch's allowed nodes.
    std::vector<TriageItem> items;
    std::unordered_set<DiskCore::NodeIndex> allowed;
    QString message; // batchFailed: what to show

    static TriageEvent batchDone(qint64 index, std::vector<TriageItem> items,
                                 std::unordered_set<DiskCore::NodeIndex> allowed);
    static TriageEvent batchFailed(qint64 index, QString message);

    bool operator==(const TriageEvent&) const = default;
};
Q_DECLARE_METATYPE(TriageEvent)

namespace Triage {

// The limits of a review.
inline constexpr std::uint64_t minFolderSize = DiskCore::TriageOutline::defaultMinSize;
inline constexpr std::int64_t maxCandidates = 600;
inline constexpr std::int64_t maxDepth = 12;
inline constexpr std::int64_t linesPerBatch = 150;
inline constexpr int concurrentRequests = 3;

// The JSON schema of the review answer (560 bytes).
const QString& schema();
// The system prompt, built once per process with appName.
const QString& systemPrompt();
QString makeSystemPrompt(const QString& appName);

// The review's batches for the tree: the largest folders from the root, cut
// into groups. Empty when no folder qualifies.
std::vector<TriageBatch> makeBatches(const DiskCore::FileTree& tree,
                                     const DiskCore::ProtectionPolicy& policy,
                                     const DiskCore::SuggestionExclusions& excluded);

// Reviews one batch with `claude` (model "sonnet"). Answers the batch's event,
// or one of the failures that end the whole review: notLoggedIn, notInstalled,
// a work folder that cannot be used, or the cancellation. Blocks: call it from
// a worker thread.
std::variant<TriageEvent, ClaudeFailure> askClaude(const TriageBatch& batch, qint64 index,
                                                   std::stop_token stop = {},
                                                   const ClaudeCLI::Options& options = {});

} // namespace Triage
