#pragma once

#include "core/BufferPool.h"
#include "core/DirListing.h"
#include "core/FileTree.h"
#include "core/NodeTypes.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// The scanner's listing threads and the values they exchange with the
// merging thread. Used by the scanner only.
namespace DiskCore {

// Listings carry numbers so that a subfolder's listing can name the listing
// of the folder that holds it.
using ListingID = std::uint64_t;
constexpr ListingID noListing = ~ListingID{0};

struct Job {
    ListingID parent;    // the listing that holds this folder; noListing for the root
    std::uint32_t entry; // the folder's position among that listing's entries
    std::string path;
};

struct WorkResult {
    ListingID id = noListing;
    ListingID parent = noListing;
    std::uint32_t entry = 0;
    std::uint32_t subfolderJobs = 0; // listings of its subfolders that were queued
    std::string path;
    DirListing listing;
    // The listing's entries as tree nodes, flagged and sized as far as the
    // listing thread can tell: whether a file is a further hard link depends
    // on what was merged before, so the merging thread settles that for the
    // entries in hardLinks (files with more than one link, in listing order).
    std::vector<FileTree::NewNode> nodes;
    std::vector<std::uint32_t> hardLinks;
    std::int64_t files = 0;  // entries that are not folders
    std::uint64_t bytes = 0; // the sum of their sizes, modulo 2^64
    std::exception_ptr failure;
};

// Results cross threads by pointer, so that handing one over moves eight bytes.
using ResultPtr = std::unique_ptr<WorkResult>;

// Which folders a scan descends into. Fixed before the first listing, then
// read by the listing threads to flag folders and queue subfolders.
struct DescentRule {
    bool crossMountPoints = false;
    std::vector<std::int32_t> allowedDevices;
    std::vector<std::string> skipPaths;

    // skipped, mountPoint or nothing, for a folder entry of the listing at parentPath.
    NodeFlags flagsFor(const DirListing::Entry& entry, std::string_view parentPath,
                       std::string_view name) const;
};

// The path of an entry of the folder at parent.
std::string joinPath(std::string_view parent, std::string_view name);

// The listing threads of one scan.
//
// Each thread takes the newest folder from a shared last-in-first-out stack,
// lists it, works out its nodes, pushes its subfolders onto the stack and
// hands the result to the merging thread. How results cross threads: a
// finished WorkResult is handed over into results_ under the one mutex, and
// the merging thread swaps the whole batch out under the same mutex, so it
// alone owns a result once taken; it hands merged results back the same way,
// and a listing thread fills one again only after taking it under the mutex.
// The tree itself never leaves the merging thread. A stop request on the
// scan's token ends the running listings early and wakes the merging thread.
class ListingThreads {
public:
    // Starts threadCount threads (at least one, or it throws) that list root
    // and then every folder below it that rule lets them descend into.
    ListingThreads(std::int64_t threadCount, const DescentRule& rule, BufferPool& pool,
                   std::stop_token scanStop, Job root);
    ListingThreads(const ListingThreads&) = delete;
    ListingThreads& operator=(const ListingThreads&) = delete;
    // Stops the listings and waits for every thread.
    ~ListingThreads();

    // Waits for finished listings and moves them into batch. False when the
    // scan is complete (nothing queued, listed or waiting) or was asked to stop;
    // throws what kept a listing thread from reporting a listing.
    // What batch holds on the way in has been merged: its storage is filled
    // again by later listings, so that listing a folder seldom allocates.
    bool takeResults(std::vector<ResultPtr>& batch, std::chrono::milliseconds wakeEvery);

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

    void run();
    // Fills the result's nodes from its listing and queues the subfolders to list.
    void describe(WorkResult& result, std::vector<Job>& subfolders) const;
    bool mayList() const;
    // Keeps merged results, as far as the spare storage allows, for later listings to fill.
    void keepForReuse(std::vector<ResultPtr>& merged);

    const DescentRule& rule_;
    BufferPool& pool_;
    std::stop_source shutdown_;

    std::mutex mutex_;
    std::condition_variable jobReady_;
    std::condition_variable resultReady_;
    std::vector<Job> stack_;
    std::vector<ResultPtr> results_;
    std::size_t waitingEntries_ = 0; // entries of the listings in results_

    // Merged results whose storage a new listing fills; a lock of their own,
    // so that handing them back holds up no listing.
    std::mutex spareMutex_;
    std::vector<ResultPtr> spare_;
    ListingID nextID_ = 0;
    std::size_t idle_ = 0;
    std::size_t listing_ = 0;
    std::exception_ptr failure_; // a listing thread could not go on
    bool mergerWaiting_ = false;
    bool closing_ = false;
    bool stopped_ = false;

    std::vector<std::thread> threads_;
    // Last, so that it is unregistered before anything it touches goes away.
    std::stop_callback<StopRelay> onScanStop_;
};

} // namespace DiskCore
