#include "core/ListingThreads.h"

#include <algorithm>

namespace DiskCore {

namespace {

// Finished listings wait in a batch this large before a listing thread wakes
// the merging thread; a thread with nothing left to list always wakes it.
// Every wake-up costs two context switches, and merging a batch takes far
// less time than listing it.
constexpr std::size_t mergeBatch = 256;

// Listing threads pause while this many finished listings, or listings with
// this many entries, wait for the merging thread (a slow progress callback,
// say), so that memory stays bounded: a few MB beside the tree. The merging
// thread gets no more time than a listing thread, so the bound leaves it
// room to fall behind for a while on a busy machine.
constexpr std::size_t maxWaitingResults = 16384;
constexpr std::size_t maxWaitingEntries = std::size_t{1} << 17;

// Merged results are kept for their storage, this many at most and only
// those that hold at most this many bytes: a few MB at worst, a small part of
// what the tree takes. The listing threads then seldom allocate, and the
// merging thread seldom frees what another thread allocated (which waits for
// that thread's heap).
constexpr std::size_t maxSpareResults = 512;
constexpr std::size_t maxSpareResultBytes = 8192;

std::size_t storageBytes(const WorkResult& result) {
    return result.path.capacity() + result.listing.entries.capacity() * sizeof(DirListing::Entry) +
           result.listing.names.capacity() + result.nodes.capacity() * sizeof(FileTree::NewNode) +
           result.hardLinks.capacity() * sizeof(std::uint32_t);
}

// The flags an entry's own name and file flags give it.
NodeFlags entryFlags(const DirListing::Entry& entry, std::string_view name) {
    NodeFlags flags;
    if ((!name.empty() && name.front() == '.') || (entry.bsdFlags & BsdFlags::userHidden))
        flags.insert(NodeFlags::hidden);
    if (entry.bsdFlags & BsdFlags::anyProtected)
        flags.insert(NodeFlags::systemProtected);
    if (entry.bsdFlags & BsdFlags::systemNoUnlink)
        flags.insert(NodeFlags::noUnlink);
    return flags;
}

// whole == parent + "/" + name, the slash left out when parent ends in one.
bool isJoinedPath(std::string_view whole, std::string_view parent, std::string_view name) {
    const bool slash = parent.empty() || parent.back() != '/';
    return whole.size() == parent.size() + slash + name.size() && whole.starts_with(parent) &&
           (!slash || whole[parent.size()] == '/') && whole.ends_with(name);
}

} // namespace

NodeFlags DescentRule::flagsFor(const DirListing::Entry& entry, std::string_view parentPath,
                                std::string_view name) const {
    for (const std::string& skip : skipPaths) {
        if (isJoinedPath(skip, parentPath, name))
            return NodeFlags::skipped;
    }
    if (crossMountPoints)
        return {};
    const bool allowed = std::find(allowedDevices.begin(), allowedDevices.end(), entry.device) !=
                         allowedDevices.end();
    return allowed && !entry.mountRoot ? NodeFlags() : NodeFlags::mountPoint;
}

std::string joinPath(std::string_view parent, std::string_view name) {
    std::string path;
    path.reserve(parent.size() + 1 + name.size());
    path.append(parent);
    if (path.empty() || path.back() != '/')
        path.push_back('/');
    path.append(name);
    return path;
}

ListingThreads::ListingThreads(std::int64_t threadCount, const DescentRule& rule, BufferPool& pool,
                               std::stop_token scanStop, Job root)
    : rule_(rule), pool_(pool), stack_{std::move(root)},
      onScanStop_(std::move(scanStop), StopRelay{this}) {
    threads_.reserve(static_cast<std::size_t>(threadCount));
    try {
        for (std::int64_t i = 0; i < threadCount; ++i)
            threads_.emplace_back([this] { run(); });
    } catch (...) {
        // Fewer threads still finish the scan; none cannot.
        if (threads_.empty())
            throw;
    }
}

ListingThreads::~ListingThreads() {
    shutdown_.request_stop();
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    jobReady_.notify_all();
    for (std::thread& thread : threads_)
        thread.join();
}

bool ListingThreads::takeResults(std::vector<ResultPtr>& batch,
                                 std::chrono::milliseconds wakeEvery) {
    keepForReuse(batch);
    std::unique_lock lock(mutex_);
    mergerWaiting_ = true;
    while (!stopped_ && !failure_ && results_.empty() && !(stack_.empty() && listing_ == 0))
        resultReady_.wait_for(lock, wakeEvery);
    mergerWaiting_ = false;
    if (failure_)
        std::rethrow_exception(failure_);
    const bool threadsPaused = !mayList();
    if (!stopped_) {
        batch.swap(results_);
        waitingEntries_ = 0;
    }
    const bool more = !stopped_ && !batch.empty();
    lock.unlock();
    if (threadsPaused)
        jobReady_.notify_all();
    return more;
}

void ListingThreads::keepForReuse(std::vector<ResultPtr>& merged) {
    // Sorted out before the lock is taken; what is not kept is freed after.
    std::erase_if(merged, [](const ResultPtr& result) {
        // Empty when taken out while it waited for the listing of its parent.
        return !result || storageBytes(*result) > maxSpareResultBytes;
    });
    if (!merged.empty()) {
        std::lock_guard lock(spareMutex_);
        const std::size_t room = maxSpareResults - std::min(maxSpareResults, spare_.size());
        const std::size_t kept = std::min(room, merged.size());
        spare_.insert(spare_.end(), std::make_move_iterator(merged.begin()),
                      std::make_move_iterator(merged.begin() + static_cast<std::ptrdiff_t>(kept)));
    }
    merged.clear();
}

bool ListingThreads::mayList() const {
    return results_.size() < maxWaitingResults && waitingEntries_ < maxWaitingEntries;
}

void ListingThreads::run() {
    const std::stop_token stop = shutdown_.get_token();
    std::vector<Job> subfolders;
    std::unique_lock lock(mutex_);
    for (;;) {
        ++idle_;
        jobReady_.wait(lock, [this] { return closing_ || (!stack_.empty() && mayList()); });
        --idle_;
        if (closing_)
            return;
        Job job = std::move(stack_.back());
        stack_.pop_back();
        ++listing_;
        const ListingID id = nextID_++;
        lock.unlock();

        // Storage that an earlier listing filled, unless the merging thread is handing some back.
        ResultPtr taken;
        if (std::unique_lock spareLock(spareMutex_, std::try_to_lock);
            spareLock && !spare_.empty()) {
            taken = std::move(spare_.back());
            spare_.pop_back();
        }
        subfolders.clear();
        try {
            if (!taken)
                taken = std::make_unique<WorkResult>();
        } catch (...) {
            // No result to report the failure in: the merging thread throws it.
            lock.lock();
            --listing_;
            if (!failure_)
                failure_ = std::current_exception();
            resultReady_.notify_all();
            continue;
        }
        WorkResult& result = *taken;
        result.id = id;
        result.parent = job.parent;
        result.entry = job.entry;
        result.path = std::move(job.path);
        result.failure = nullptr;
        try {
            // A stopped scan reads nothing more; its results are dropped.
            result.listing.names.clear();
            result.listing.entries.clear();
            result.listing.error = 0;
            if (!stop.stop_requested())
                result.listing =
                    DirListing::read(result.path, pool_, stop, std::move(result.listing));
            describe(result, subfolders);
        } catch (...) {
            result.failure = std::current_exception();
            subfolders.clear();
        }
        result.subfolderJobs = static_cast<std::uint32_t>(subfolders.size());
        const std::size_t entries = result.listing.entries.size();

        lock.lock();
        for (Job& subfolder : subfolders)
            stack_.push_back(std::move(subfolder));
        results_.push_back(std::move(taken));
        waitingEntries_ += entries;
        --listing_;
        // Wake idle threads for the new subfolders, and the merging thread,
        // after letting go of the lock that they need first.
        const std::size_t wakeThreads = std::min(idle_, subfolders.size());
        const bool wakeAll = wakeThreads > 0 && wakeThreads == idle_;
        const bool wakeMerger =
            mergerWaiting_ && (results_.size() >= mergeBatch || stack_.empty() || !mayList());
        if (wakeThreads > 0 || wakeMerger) {
            lock.unlock();
            if (wakeAll)
                jobReady_.notify_all();
            else
                for (std::size_t i = 0; i < wakeThreads; ++i)
                    jobReady_.notify_one();
            if (wakeMerger)
                resultReady_.notify_one();
            lock.lock();
        }
    }
}

void ListingThreads::describe(WorkResult& result, std::vector<Job>& subfolders) const {
    const DirListing& listing = result.listing;
    result.nodes.clear();
    result.hardLinks.clear();
    result.files = 0;
    result.bytes = 0;
    result.nodes.reserve(listing.entries.size());
    for (std::size_t k = 0; k < listing.entries.size(); ++k) {
        const DirListing::Entry& entry = listing.entries[k];
        const std::string_view name = listing.name(entry);
        NodeFlags flags = entryFlags(entry, name);
        std::uint64_t size = 0;
        if (entry.kind == NodeKind::directory) {
            const NodeFlags descent = rule_.flagsFor(entry, result.path, name);
            flags.insert(descent);
            if (descent.isEmpty())
                subfolders.push_back(
                    {result.id, static_cast<std::uint32_t>(k), joinPath(result.path, name)});
        } else {
            size = entry.allocSize;
            ++result.files;
            result.bytes += size;
            if (entry.kind == NodeKind::file && entry.linkCount > 1)
                result.hardLinks.push_back(static_cast<std::uint32_t>(k));
        }
        result.nodes.push_back({size, entry.nameLength, entry.kind, flags});
    }
}

} // namespace DiskCore
