#include "core/ListingThreads.h"

#include <algorithm>

namespace DiskCore {

namespace {

// Finished listings wait in a batch this large before a listing thread wakes
// the merging thread; a thread with nothing left to list always wakes it.
// Every wake-up costs two context switches, and merging a batch takes far
// less time than listing it.
constexpr std::size_t mergeBatch = 256;

// Listing threads pause while this many finished listings wait for the
// merging thread (a slow progress callback, say), so memory stays bounded.
constexpr std::size_t maxWaitingResults = 1024;

// Merged listings are kept for their storage up to this many bytes in all,
// a small part of what the tree takes, so that the listing threads seldom
// allocate and the merging thread seldom frees what another thread allocated
// (which waits for that thread's heap).
constexpr std::size_t maxSpareBytes = std::size_t{4} << 20;

std::size_t storageBytes(const DirListing& listing) {
    return listing.entries.capacity() * sizeof(DirListing::Entry) + listing.names.capacity();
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

bool ListingThreads::takeResults(std::vector<WorkResult>& batch, std::vector<DirListing>& spent,
                                 std::chrono::milliseconds wakeEvery) {
    batch.clear();
    std::unique_lock lock(mutex_);
    while (!spent.empty() && spareBytes_ + storageBytes(spent.back()) <= maxSpareBytes) {
        spareBytes_ += storageBytes(spent.back());
        spare_.push_back(std::move(spent.back()));
        spent.pop_back();
    }
    mergerWaiting_ = true;
    while (!stopped_ && results_.empty() && !(stack_.empty() && listing_ == 0))
        resultReady_.wait_for(lock, wakeEvery);
    mergerWaiting_ = false;
    const bool threadsPaused = results_.size() >= maxWaitingResults;
    if (!stopped_)
        batch.swap(results_);
    const bool more = !stopped_ && !batch.empty();
    lock.unlock();
    if (threadsPaused)
        jobReady_.notify_all();
    spent.clear(); // what the spare list had no room for
    return more;
}

void ListingThreads::run() {
    const std::stop_token stop = shutdown_.get_token();
    std::vector<Job> subfolders;
    std::unique_lock lock(mutex_);
    for (;;) {
        ++idle_;
        jobReady_.wait(lock, [this] {
            return closing_ || (!stack_.empty() && results_.size() < maxWaitingResults);
        });
        --idle_;
        if (closing_)
            return;
        Job job = std::move(stack_.back());
        stack_.pop_back();
        ++listing_;
        WorkResult result;
        result.id = nextID_++;
        if (!spare_.empty()) {
            spareBytes_ -= storageBytes(spare_.back());
            result.listing = std::move(spare_.back());
            spare_.pop_back();
        }
        lock.unlock();

        result.parent = job.parent;
        result.entry = job.entry;
        result.path = std::move(job.path);
        subfolders.clear();
        try {
            // A stopped scan reads nothing more; its results are dropped.
            if (!stop.stop_requested()) {
                result.listing =
                    DirListing::read(result.path, pool_, stop, std::move(result.listing));
                queueSubfolders(result, subfolders);
            }
        } catch (...) {
            result.failure = std::current_exception();
            subfolders.clear();
        }
        result.subfolderJobs = static_cast<std::uint32_t>(subfolders.size());

        lock.lock();
        for (Job& subfolder : subfolders)
            stack_.push_back(std::move(subfolder));
        results_.push_back(std::move(result));
        --listing_;
        if (idle_ > 0 && !subfolders.empty()) {
            if (subfolders.size() >= idle_)
                jobReady_.notify_all();
            else
                for (std::size_t i = 0; i < subfolders.size(); ++i)
                    jobReady_.notify_one();
        }
        if (mergerWaiting_ && (results_.size() >= mergeBatch || stack_.empty()))
            resultReady_.notify_one();
    }
}

void ListingThreads::queueSubfolders(const WorkResult& result, std::vector<Job>& subfolders) const {
    const DirListing& listing = result.listing;
    for (std::size_t k = 0; k < listing.entries.size(); ++k) {
        const DirListing::Entry& entry = listing.entries[k];
        if (entry.kind != NodeKind::directory)
            continue;
        const std::string_view name = listing.name(entry);
        if (rule_.flagsFor(entry, result.path, name).isEmpty())
            subfolders.push_back(
                {result.id, static_cast<std::uint32_t>(k), joinPath(result.path, name)});
    }
}

} // namespace DiskCore
