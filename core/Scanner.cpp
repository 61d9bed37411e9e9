#include "core/Scanner.h"

#include "core/BufferPool.h"
#include "core/DirListing.h"
#include "core/Utf8.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

namespace DiskCore {

namespace {

// More listing threads than this would only add contention; the limit of
// running listings still holds, jobs simply wait for a free thread.
constexpr std::int64_t maxListingThreads = 256;

// The data-volume folder of a whole-disk scan, listed under its own mount.
constexpr std::string_view dataVolumePath = "/System/Volumes/Data";

struct Job {
    NodeIndex node;
    std::string path;
};

struct WorkResult {
    NodeIndex node;
    std::string path;
    DirListing listing;
    std::exception_ptr failure;
};

struct InodeKey {
    std::int32_t device;
    std::uint64_t inode;
    bool operator==(const InodeKey&) const = default;
};

struct InodeKeyHash {
    std::size_t operator()(const InodeKey& key) const {
        const std::uint64_t mixed =
            (key.inode ^ (std::uint64_t(std::uint32_t(key.device)) << 40)) * 0x9E3779B97F4A7C15ull;
        return static_cast<std::size_t>(mixed ^ (mixed >> 29));
    }
};

// The listing threads of one scan.
//
// How results cross threads: the merging thread hands jobs over through
// jobs_ and takes finished listings from results_; both queues are guarded
// by one mutex, each with its own condition variable, and a WorkResult is
// moved whole through results_, so the merging thread owns it alone once it
// is taken. Threads are started on demand, up to the limit. A stop request
// on the scan's token (or the end of the scan) stops the listings that are
// running and makes the waiting merger return.
class ListingThreads {
public:
    ListingThreads(std::int64_t maxThreads, BufferPool& pool, std::stop_token scanStop)
        : maxThreads_(maxThreads), pool_(pool), onScanStop_(std::move(scanStop), StopRelay{this}) {}

    ListingThreads(const ListingThreads&) = delete;
    ListingThreads& operator=(const ListingThreads&) = delete;

    ~ListingThreads() {
        shutdown_.request_stop();
        {
            std::lock_guard lock(mutex_);
            closing_ = true;
        }
        jobReady_.notify_all();
        for (std::thread& thread : threads_)
            thread.join();
    }

    void start(Job job) {
        bool needThread;
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back(std::move(job));
            needThread = jobs_.size() > idle_;
        }
        if (needThread && static_cast<std::int64_t>(threads_.size()) < maxThreads_)
            threads_.emplace_back([this] { run(); });
        jobReady_.notify_one();
    }

    // The next finished listing; none when the scan was asked to stop.
    std::optional<WorkResult> next() {
        std::unique_lock lock(mutex_);
        resultReady_.wait(lock, [this] { return stopped_ || !results_.empty(); });
        if (stopped_)
            return std::nullopt;
        WorkResult result = std::move(results_.front());
        results_.pop_front();
        return result;
    }

private:
    struct StopRelay {
        ListingThreads* owner;
        void operator()() const noexcept {
            owner->shutdown_.request_stop();
            {
                std::lock_guard lock(owner->mutex_);
                owner->stopped_ = true;
            }
            owner->resultReady_.notify_all();
        }
    };

    void run() {
        const std::stop_token stop = shutdown_.get_token();
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex_);
                ++idle_;
                jobReady_.wait(lock, [this] { return closing_ || !jobs_.empty(); });
                --idle_;
                if (closing_)
                    return;
                job = std::move(jobs_.back());
                jobs_.pop_back();
            }
            WorkResult result{job.node, std::move(job.path), {}, nullptr};
            try {
                // A stopped scan reads nothing more; its results are dropped.
                if (!stop.stop_requested())
                    result.listing = DirListing::read(result.path, pool_, stop);
            } catch (...) {
                result.failure = std::current_exception();
            }
            {
                std::lock_guard lock(mutex_);
                results_.push_back(std::move(result));
            }
            resultReady_.notify_one();
        }
    }

    const std::int64_t maxThreads_;
    BufferPool& pool_;
    std::stop_source shutdown_;

    std::mutex mutex_;
    std::condition_variable jobReady_;
    std::condition_variable resultReady_;
    std::vector<Job> jobs_;
    std::deque<WorkResult> results_;
    std::size_t idle_ = 0;
    bool closing_ = false;
    bool stopped_ = false;

    std::vector<std::thread> threads_;
    // Last, so that it is unregistered before anything it touches goes away.
    std::stop_callback<StopRelay> onScanStop_;
};

using Clock = std::chrono::steady_clock;

double secondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

std::int32_t deviceOf(const struct stat& info) {
    return foldDevice(major(info.st_dev), minor(info.st_dev));
}

// Everything one scan owns; touched by the merging thread only.
class ScanState {
public:
    ScanState(const ScanOptions& options, const std::function<void(const ScanProgress&)>& progress,
              std::shared_ptr<FileTree> tree)
        : options_(options), progress_(progress), tree_(std::move(tree)) {}

    std::vector<std::int32_t> allowedDevices;
    std::vector<std::string> skipPaths;
    std::vector<Job> stack;

    void merge(WorkResult& result);
    void finish();

private:
    bool isAllowedDevice(std::int32_t device) const {
        return std::find(allowedDevices.begin(), allowedDevices.end(), device) !=
               allowedDevices.end();
    }
    bool isSkipPath(std::string_view path) const {
        return std::find(skipPaths.begin(), skipPaths.end(), path) != skipPaths.end();
    }
    void report(std::string_view currentPath, bool final);

    const ScanOptions& options_;
    const std::function<void(const ScanProgress&)>& progress_;
    std::shared_ptr<FileTree> tree_;
    std::unordered_set<InodeKey, InodeKeyHash> hardLinks_;
    std::int64_t files_ = 0;
    std::int64_t directories_ = 0;
    std::uint64_t bytes_ = 0;
    Clock::time_point start_ = Clock::now();
    Clock::time_point lastReport_ = start_;
};

void ScanState::merge(WorkResult& result) {
    FileTree& tree = *tree_;
    const NodeIndex node = result.node;
    const std::string& path = result.path;
    const DirListing& listing = result.listing;
    ++directories_;

    const auto first = static_cast<NodeIndex>(tree.count());
    std::int32_t appended = 0;
    // Entries that no longer fit in the tree are left out, their folder marked partial.
    bool truncated = false;
    for (const DirListing::Entry& entry : listing.entries) {
        const std::string_view name = listing.name(entry);
        if (!tree.canAppend(name.size())) {
            truncated = true;
            break;
        }
        NodeFlags flags;
        if ((!name.empty() && name.front() == '.') || (entry.bsdFlags & BsdFlags::userHidden))
            flags.insert(NodeFlags::hidden);
        if (entry.bsdFlags & 0xa0002u)
            flags.insert(NodeFlags::systemProtected);
        if (entry.bsdFlags & BsdFlags::systemNoUnlink)
            flags.insert(NodeFlags::noUnlink);

        if (entry.kind == NodeKind::directory) {
            std::string childPath;
            childPath.reserve(path.size() + 1 + name.size());
            childPath.append(path);
            if (childPath.empty() || childPath.back() != '/')
                childPath.push_back('/');
            childPath.append(name);
            if (!skipPaths.empty() && isSkipPath(childPath))
                flags.insert(NodeFlags::skipped);
            else if (!options_.crossMountPoints &&
                     (entry.mountRoot || !isAllowedDevice(entry.device)))
                flags.insert(NodeFlags::mountPoint);
            const NodeIndex child = *tree.appendNode(name, node, NodeKind::directory, 0, flags);
            if (!flags.intersects(NodeFlags::skipped | NodeFlags::mountPoint))
                stack.push_back({child, std::move(childPath)});
        } else {
            std::uint64_t size = entry.allocSize;
            if (entry.kind == NodeKind::file && entry.linkCount > 1 &&
                !hardLinks_.insert({entry.device, entry.inode}).second) {
                size = 0;
                flags.insert(NodeFlags::hardlinkDuplicate);
            }
            ++files_;
            bytes_ += size;
            tree.appendNode(name, node, entry.kind, size, flags);
        }
        ++appended;
    }

    if (node == FileTree::root && options_.volumeUsedBytes &&
        tree.canAppend(options_.hiddenSpaceName.size())) {
        tree.setHiddenSpaceNode(
            *tree.appendNode(options_.hiddenSpaceName, node, NodeKind::synthetic, 0, {}));
        ++appended;
    }
    if (appended > 0)
        tree.setChildRun(node, first, appended);

    const bool failed = listing.error != 0 && listing.error != ENOENT && listing.error != ENOTDIR;
    if (failed || truncated) {
        const bool nothingRead = listing.entries.empty();
        tree.insertFlags(node, nothingRead ? NodeFlags::noAccess : NodeFlags::partial);
        tree.addNoAccess();
    }
    report(path, false);
}

void ScanState::report(std::string_view currentPath, bool final) {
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

void ScanState::finish() {
    FileTree& tree = *tree_;
    tree.computeTotals();
    if (options_.volumeUsedBytes) {
        const std::uint64_t used = *options_.volumeUsedBytes;
        const std::uint64_t total = tree.totalSize();
        tree.setHiddenSpace(used > total ? used - total : 0);
    }
    report({}, true);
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

    auto tree = std::make_shared<FileTree>(rootPath, std::max<std::int64_t>(1, treeLimits.maxNodes),
                                           std::max<std::uint64_t>(1, treeLimits.maxNamePoolBytes));
    ScanState state(options, progress, tree);
    state.allowedDevices.push_back(deviceOf(rootInfo));
    if (rootPath == "/") {
        struct stat dataInfo;
        if (::lstat(std::string(dataVolumePath).c_str(), &dataInfo) == 0) {
            state.allowedDevices.push_back(deviceOf(dataInfo));
            state.skipPaths.emplace_back(dataVolumePath);
        }
    }
    tree->appendNode(options.rootDisplayName ? *options.rootDisplayName : defaultRootName(rootPath),
                     -1, NodeKind::directory, 0, {});
    state.stack.push_back({FileTree::root, rootPath});

    const std::int64_t limit = std::max<std::int64_t>(1, options.maxConcurrency);
    BufferPool pool;
    {
        ListingThreads threads(std::min(limit, maxListingThreads), pool, stop);
        std::int64_t running = 0;
        for (;;) {
            // Last in, first out: the newest folder is listed first, depth first.
            while (!state.stack.empty() && running < limit) {
                threads.start(std::move(state.stack.back()));
                state.stack.pop_back();
                ++running;
            }
            if (running == 0)
                break;
            std::optional<WorkResult> result = threads.next();
            // Leaving this block stops the listings and waits for their threads.
            if (!result || stop.stop_requested())
                throw ScanCancelled();
            --running;
            if (result->failure)
                std::rethrow_exception(result->failure);
            state.merge(*result);
        }
    }
    if (stop.stop_requested())
        throw ScanCancelled();
    state.finish();
    return tree;
}

} // namespace DiskCore
