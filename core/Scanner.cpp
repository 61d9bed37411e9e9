#include "core/Scanner.h"

#include "core/BufferPool.h"
#include "core/DirListing.h"
#include "core/InodeSet.h"
#include "core/ListingThreads.h"
#include "core/Utf8.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <span>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unordered_map>
#include <utility>
#include <vector>

namespace DiskCore {

namespace {

// More listing threads than this would only add contention.
constexpr std::int64_t maxListingThreads = 256;

// The data-volume folder of a whole-disk scan, listed under its own mount.
constexpr std::string_view dataVolumePath = "/System/Volumes/Data";

using Clock = std::chrono::steady_clock;

double secondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// Everything one scan owns on the merging thread: the tree, the hard-link
// set, the counters and the bookkeeping that ties each listing to its node.
class ScanMerger {
public:
    ScanMerger(const ScanOptions& options, const std::function<void(const ScanProgress&)>& progress,
               std::shared_ptr<FileTree> tree)
        : options_(options), progress_(progress), tree_(std::move(tree)) {}

    // Merges a finished listing, or keeps it (taking it out of result) until
    // the listing of its parent folder is merged.
    void accept(ResultPtr& result);
    void finish();

private:
    // A merged listing whose subfolders are still being listed: entry k of it
    // became node first + k when k < appended, and was left out otherwise.
    struct OpenFolder {
        NodeIndex first;
        std::uint32_t appended;
        std::uint32_t pendingSubfolders;
    };

    void place(ResultPtr& result);
    OpenFolder merge(NodeIndex node, WorkResult& result);
    void report(std::string_view currentPath, bool final);

    const ScanOptions& options_;
    const std::function<void(const ScanProgress&)>& progress_;
    std::shared_ptr<FileTree> tree_;
    InodeSet hardLinks_;
    std::unordered_map<ListingID, OpenFolder> open_;
    std::unordered_multimap<ListingID, ResultPtr> early_;
    std::vector<ResultPtr> ready_;
    std::int64_t files_ = 0;
    std::int64_t directories_ = 0;
    std::uint64_t bytes_ = 0;
    Clock::time_point start_ = Clock::now();
    Clock::time_point lastReport_ = start_;
};

void ScanMerger::accept(ResultPtr& result) {
    place(result);
    while (!ready_.empty()) {
        ResultPtr next = std::move(ready_.back());
        ready_.pop_back();
        place(next);
    }
}

void ScanMerger::place(ResultPtr& taken) {
    WorkResult& result = *taken;
    if (result.failure)
        std::rethrow_exception(result.failure);
    NodeIndex node = -1; // stays -1 when the folder itself was left out of a full tree
    if (result.parent == noListing) {
        node = FileTree::root;
    } else {
        const auto parent = open_.find(result.parent);
        if (parent == open_.end()) {
            early_.emplace(result.parent, std::move(taken));
            return;
        }
        OpenFolder& folder = parent->second;
        if (result.entry < folder.appended)
            node = folder.first + static_cast<NodeIndex>(result.entry);
        if (--folder.pendingSubfolders == 0)
            open_.erase(parent);
    }
    const OpenFolder merged = node >= 0 ? merge(node, result) : OpenFolder{0, 0, 0};
    if (result.subfolderJobs > 0) {
        open_.emplace(result.id, OpenFolder{merged.first, merged.appended, result.subfolderJobs});
        const auto [from, to] = early_.equal_range(result.id);
        for (auto it = from; it != to; ++it)
            ready_.push_back(std::move(it->second));
        early_.erase(from, to);
    }
}

// How many of the nodes, from the first on, still fit in the tree.
std::size_t fittingNodes(const FileTree& tree, std::span<const FileTree::NewNode> nodes) {
    const std::size_t nodeRoom = std::min(nodes.size(), tree.nodeRoom());
    const std::uint64_t nameRoom = tree.nameRoom();
    std::uint64_t nameBytes = 0;
    std::size_t fit = 0;
    while (fit < nodeRoom && (nameBytes += nodes[fit].nameLength) <= nameRoom)
        ++fit;
    return fit;
}

ScanMerger::OpenFolder ScanMerger::merge(NodeIndex node, WorkResult& result) {
    FileTree& tree = *tree_;
    const DirListing& listing = result.listing;
    ++directories_;

    // Entries that no longer fit in the tree are left out, their folder marked partial.
    std::span<FileTree::NewNode> nodes(result.nodes);
    const bool fitsWhole =
        nodes.size() <= tree.nodeRoom() && listing.names.size() <= tree.nameRoom();
    if (!fitsWhole)
        nodes = nodes.first(fittingNodes(tree, nodes));
    bool truncated = nodes.size() < result.nodes.size();
    std::int64_t files = result.files;
    std::uint64_t bytes = result.bytes;
    if (truncated) {
        files = 0;
        bytes = 0;
        for (const FileTree::NewNode& entry : nodes) {
            if (entry.kind != NodeKind::directory) {
                ++files;
                bytes += entry.size;
            }
        }
    }
    // The first of several links to one file that is merged keeps the size.
    for (const std::uint32_t k : result.hardLinks) {
        if (k >= nodes.size())
            break;
        const DirListing::Entry& entry = listing.entries[k];
        if (!hardLinks_.insert(entry.device, entry.inode)) {
            bytes -= nodes[k].size;
            nodes[k].size = 0;
            nodes[k].flags.insert(NodeFlags::hardlinkDuplicate);
        }
    }

    // The names of a listing lie back to back in listing order, so the run always fits here.
    const auto first = static_cast<NodeIndex>(tree.count());
    std::uint32_t appended = 0;
    if (tree.appendNodes(node, listing.names, nodes)) {
        appended = static_cast<std::uint32_t>(nodes.size());
        files_ += files;
        bytes_ += bytes;
    } else {
        truncated = truncated || !nodes.empty();
    }

    std::int32_t runLength = static_cast<std::int32_t>(appended);
    if (node == FileTree::root && options_.volumeUsedBytes &&
        tree.canAppend(options_.hiddenSpaceName.size())) {
        tree.setHiddenSpaceNode(
            *tree.appendNode(options_.hiddenSpaceName, node, NodeKind::synthetic, 0, {}));
        ++runLength;
    }
    if (runLength > 0)
        tree.setChildRun(node, first, runLength);

    const bool failed = listing.error != 0 && listing.error != ENOENT && listing.error != ENOTDIR;
    if (failed || truncated) {
        tree.insertFlags(node, listing.entries.empty() ? NodeFlags::noAccess : NodeFlags::partial);
        tree.addNoAccess();
    }
    report(result.path, false);
    return {first, appended, 0};
}

void ScanMerger::report(std::string_view currentPath, bool final) {
    if (!progress_)
        return;
    const Clock::time_point now = Clock::now();
    if (!final && secondsBetween(lastReport_, now) < options_.progressInterval)
        return;
    lastReport_ = now;
    ScanProgress report;
    report.files = files_;
    report.directories = directories_;
    report.bytes = bytes_;
    if (!final)
        report.currentPath = repairUtf8(currentPath);
    report.elapsed = secondsBetween(start_, now);
    progress_(report);
}

void ScanMerger::finish() {
    FileTree& tree = *tree_;
    tree.computeTotals();
    if (options_.volumeUsedBytes) {
        const std::uint64_t used = *options_.volumeUsedBytes;
        const std::uint64_t total = tree.totalSize();
        tree.setHiddenSpace(used > total ? used - total : 0);
    }
    report({}, true);
}

std::int32_t deviceOf(const struct stat& info) {
    return foldDevice(major(info.st_dev), minor(info.st_dev));
}

} // namespace

std::string defaultRootName(std::string_view canonicalPath) {
    if (canonicalPath == "/")
        return "/";
    std::string_view trimmed = canonicalPath;
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.remove_suffix(1);
    const std::size_t slash = trimmed.rfind('/');
    return std::string(slash == std::string_view::npos ? trimmed : trimmed.substr(slash + 1));
}

std::shared_ptr<FileTree> Scanner::scan(const std::string& path,
                                        std::function<void(const ScanProgress&)> progress,
                                        std::stop_token stop) const {
    // A NUL inside the path would silently scan a shorter path.
    if (path.find('\0') != std::string::npos)
        throw ScanError::cannotOpen(path, EINVAL);
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr)
        throw ScanError::cannotOpen(path, errno);
    const std::string rootPath(resolved);
    std::free(resolved);

    struct stat rootInfo;
    if (::lstat(rootPath.c_str(), &rootInfo) != 0)
        throw ScanError::cannotOpen(path, errno);
    if (!S_ISDIR(rootInfo.st_mode))
        throw ScanError::notADirectory(path);

    DescentRule rule;
    rule.crossMountPoints = options.crossMountPoints;
    rule.allowedDevices.push_back(deviceOf(rootInfo));
    if (rootPath == "/") {
        struct stat dataInfo;
        if (::lstat(std::string(dataVolumePath).c_str(), &dataInfo) == 0) {
            rule.allowedDevices.push_back(deviceOf(dataInfo));
            rule.skipPaths.emplace_back(dataVolumePath);
        }
    }

    auto tree = std::make_shared<FileTree>(rootPath, std::max<std::int64_t>(1, treeLimits.maxNodes),
                                           std::max<std::uint64_t>(1, treeLimits.maxNamePoolBytes));
    tree->setRootIdentity({static_cast<std::uint64_t>(rootInfo.st_dev), rootInfo.st_ino});
    tree->appendNode(options.rootDisplayName ? *options.rootDisplayName : defaultRootName(rootPath),
                     -1, NodeKind::directory, 0, {});
    ScanMerger merger(options, progress, tree);

    // One thread per listing that may run at once; each takes the newest
    // folder queued, so the scan goes depth first.
    const std::int64_t threadCount =
        std::min(std::max<std::int64_t>(1, options.maxConcurrency), maxListingThreads);
    const auto wakeEvery = std::chrono::milliseconds(
        std::clamp<std::int64_t>(static_cast<std::int64_t>(options.progressInterval * 500), 1, 50));
    BufferPool pool;
    {
        ListingThreads threads(threadCount, rule, pool, stop, Job{noListing, 0, rootPath});
        std::vector<ResultPtr> batch;
        // Leaving this block by an exception stops the listings and waits for their threads.
        while (threads.takeResults(batch, wakeEvery)) {
            for (ResultPtr& result : batch) {
                if (stop.stop_requested())
                    throw ScanCancelled();
                merger.accept(result);
            }
        }
    }
    if (stop.stop_requested())
        throw ScanCancelled();
    merger.finish();
    return tree;
}

} // namespace DiskCore
