#include "core/FileTree.h"

#include "core/Utf8.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace DiskCore {

namespace {

// One child in the display sort: its size and eight name bytes (big endian,
// zero padded; the first eight, or the next eight once a whole bucket agrees
// on the earlier ones) packed next to its index, so that most comparisons
// touch one record and no name.
struct SortKey {
    std::uint64_t size;
    std::uint64_t prefix;
    NodeIndex index;
};

// Names of equal sizes: unsigned bytes, a prefix first; the index for equal names.
bool nameOrderBefore(std::string_view na, NodeIndex a, std::string_view nb, NodeIndex b) {
    const std::size_t common = std::min(na.size(), nb.size());
    if (const int c = common == 0 ? 0 : std::memcmp(na.data(), nb.data(), common); c != 0)
        return c < 0;
    if (na.size() != nb.size())
        return na.size() < nb.size();
    return a < b;
}

std::uint64_t namePrefix(std::string_view name) {
    std::uint64_t prefix = 0;
    for (std::size_t b = 0; b < 8; ++b)
        prefix = prefix << 8 | (b < name.size() ? static_cast<unsigned char>(name[b]) : 0u);
    return prefix;
}

// The sort key as a 128-bit number, most significant bit first: the
// complemented size (so that larger sizes come first), then the prefix.
constexpr int keyBits = 128;

// `width` bits of the key from bit `at` on (0 is the most significant).
std::size_t bitsAt(const SortKey& key, int at, int width) {
    const std::uint64_t hi = ~key.size;
    const std::uint64_t lo = key.prefix;
    std::uint64_t top;
    if (at == 0)
        top = hi;
    else if (at < 64)
        top = hi << at | lo >> (64 - at);
    else
        top = lo << (at - 64);
    return static_cast<std::size_t>(top >> (64 - width));
}

// Bits in which the keys differ, folded into one value per half.
struct KeySpread {
    std::uint64_t sizeAnd = ~std::uint64_t{0}, sizeOr = 0;
    std::uint64_t prefixAnd = ~std::uint64_t{0}, prefixOr = 0;

    void add(const SortKey& key) {
        sizeAnd &= key.size;
        sizeOr |= key.size;
        prefixAnd &= key.prefix;
        prefixOr |= key.prefix;
    }
    void add(const KeySpread& other) {
        sizeAnd &= other.sizeAnd;
        sizeOr |= other.sizeOr;
        prefixAnd &= other.prefixAnd;
        prefixOr |= other.prefixOr;
    }
    // The first bit in which the keys differ; keyBits when they are all equal.
    int firstVaryingBit() const {
        if (const std::uint64_t d = sizeAnd ^ sizeOr; d != 0)
            return std::countl_zero(d);
        if (const std::uint64_t d = prefixAnd ^ prefixOr; d != 0)
            return 64 + std::countl_zero(d);
        return keyBits;
    }
};

int firstVaryingBit(std::span<const SortKey> keys) {
    KeySpread spread;
    for (const SortKey& key : keys)
        spread.add(key);
    return spread.firstVaryingBit();
}

// Most-significant-digit radix sort of keys that agree in every bit before
// `bit`, on (larger size, smaller name): each pass distributes by the next 8
// or 11 bits, skipping bits that the whole bucket shares, so sizes in whole
// blocks and names with a common start cost nothing. Keys that agree in all
// bits go on with the next eight name bytes as their prefix (`nameOffset` is
// where the prefix starts). Small buckets are finished by the full
// comparison `before`. Each pass moves the keys between the two buffers;
// when `toSpare` is set their final place is `spare`, else `keys`.
template <typename Before, typename NameOf>
void radixSort(std::span<SortKey> keys, std::span<SortKey> spare, bool toSpare, int bit,
               std::size_t nameOffset, const Before& before, const NameOf& nameOf) {
    constexpr std::size_t small = 64;
    if (keys.size() > small && bit == keyBits) {
        const std::size_t offset = nameOffset + 8;
        KeySpread spread;
        bool namesGoOn = false;
        for (SortKey& key : keys) {
            const std::string_view name = nameOf(key.index);
            namesGoOn = namesGoOn || name.size() > offset;
            key.prefix = name.size() > offset ? namePrefix(name.substr(offset)) : 0;
            spread.add(key);
        }
        if (namesGoOn) {
            radixSort(keys, spare, toSpare, spread.firstVaryingBit(), offset, before, nameOf);
            return;
        }
    }
    if (keys.size() <= small || bit == keyBits) {
        std::sort(keys.begin(), keys.end(), before);
        if (toSpare)
            std::copy(keys.begin(), keys.end(), spare.begin());
        return;
    }
    const int width = keys.size() > 16384 ? 11 : 8;
    std::vector<std::uint32_t> next(std::size_t{1} << width);
    for (const SortKey& key : keys)
        ++next[bitsAt(key, bit, width)];
    std::uint32_t sum = 0;
    for (std::uint32_t& slot : next)
        sum += std::exchange(slot, sum);
    const std::vector<std::uint32_t> starts = next;
    for (const SortKey& key : keys)
        spare[next[bitsAt(key, bit, width)]++] = key;
    // The keys now live in `spare`; their final place is there unless it was `keys`.
    for (std::size_t b = 0; b < starts.size(); ++b) {
        const std::size_t count = next[b] - starts[b];
        if (count == 0)
            continue;
        const std::span<SortKey> bucket = spare.subspan(starts[b], count);
        const std::span<SortKey> other = keys.subspan(starts[b], count);
        const int nextBit = count <= small ? keyBits : firstVaryingBit(bucket);
        radixSort(bucket, other, !toSpare, nextBit, nameOffset, before, nameOf);
    }
}

// Folders with at least this many children are sorted on several threads.
constexpr std::size_t parallelSortAbove = std::size_t{1} << 16;

// Runs task(0) … task(count - 1) on up to `threads` threads (this one
// included), each thread taking the next task when done. The first exception
// a task throws is thrown here once all have ended; the tasks not yet begun
// are then left out.
template <typename Task> void runTasks(std::size_t count, unsigned threads, const Task& task) {
    std::atomic<std::size_t> nextTask{0};
    std::exception_ptr failure;
    std::mutex failureLock;
    const auto work = [&] {
        try {
            for (std::size_t t = nextTask++; t < count; t = nextTask++)
                task(t);
        } catch (...) {
            const std::lock_guard lock(failureLock);
            if (!failure)
                failure = std::current_exception();
            nextTask = count;
        }
    };
    {
        std::vector<std::jthread> helpers;
        try {
            for (unsigned t = 1; t < std::min<std::size_t>(threads, count); ++t)
                helpers.emplace_back(work);
        } catch (const std::system_error&) {
            // No more threads to be had: the ones there do the work.
        }
        work();
    }
    if (failure)
        std::rethrow_exception(failure);
}

// A part of the keys still to be sorted, as radixSort takes it; `bit` is
// unknown (-1) until the part is sorted.
struct SortTask {
    std::span<SortKey> keys;
    std::span<SortKey> spare;
    bool toSpare;
    int bit;
};

// One radix pass over `task` on several threads: each counts, then places,
// its own run of the keys. Appends the buckets to `tasks`; the first varying
// bit is found here only for buckets larger than `splitAbove`.
void splitTask(const SortTask& task, unsigned threads, std::size_t splitAbove,
               std::vector<SortTask>& tasks) {
    constexpr int width = 11;
    constexpr std::size_t buckets = std::size_t{1} << width;
    const std::size_t n = task.keys.size();
    const auto run = [&](std::size_t r) {
        return task.keys.subspan(n * r / threads, n * (r + 1) / threads - n * r / threads);
    };
    std::vector<std::vector<std::uint32_t>> next(threads, std::vector<std::uint32_t>(buckets));
    runTasks(threads, threads, [&](std::size_t r) {
        for (const SortKey& key : run(r))
            ++next[r][bitsAt(key, task.bit, width)];
    });
    std::vector<std::uint32_t> starts(buckets + 1);
    std::uint32_t sum = 0;
    for (std::size_t b = 0; b < buckets; ++b) {
        starts[b] = sum;
        for (std::vector<std::uint32_t>& counts : next)
            sum += std::exchange(counts[b], sum);
    }
    starts[buckets] = sum;
    runTasks(threads, threads, [&](std::size_t r) {
        std::vector<std::uint32_t>& place = next[r];
        for (const SortKey& key : run(r))
            task.spare[place[bitsAt(key, task.bit, width)]++] = key;
    });
    for (std::size_t b = 0; b < buckets; ++b) {
        const std::size_t count = starts[b + 1] - starts[b];
        if (count == 0)
            continue;
        const std::span<SortKey> part = task.spare.subspan(starts[b], count);
        const int bit = count <= 64 ? keyBits : count > splitAbove ? firstVaryingBit(part) : -1;
        tasks.push_back({part, task.keys.subspan(starts[b], count), !task.toSpare, bit});
    }
}

// The threads a large sort uses.
unsigned sortThreads() {
    return std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
}

// The same order for large folders, on several threads. Radix passes split
// the keys until no part that can still be split holds more than a sixteenth
// of them (sizes crowd into few buckets, so one pass is seldom enough); then
// the parts, which share nothing, are finished by radixSort, the largest
// first.
template <typename Before, typename NameOf>
void sortKeys(std::span<SortKey> keys, std::span<SortKey> spare, int bit, const Before& before,
              const NameOf& nameOf) {
    const unsigned threads = sortThreads();
    if (keys.size() < parallelSortAbove || threads < 2) {
        radixSort(keys, spare, false, bit, 0, before, nameOf);
        return;
    }
    const std::size_t enough = keys.size() / 16;
    const auto splittable = [enough](const SortTask& task) {
        return task.bit >= 0 && task.bit < keyBits && task.keys.size() > enough;
    };
    std::vector<SortTask> tasks{{keys, spare, false, bit}};
    for (auto it = tasks.begin();
         (it = std::find_if(tasks.begin(), tasks.end(), splittable)) != tasks.end();) {
        const SortTask task = *it;
        *it = tasks.back();
        tasks.pop_back();
        splitTask(task, threads, enough, tasks);
    }
    std::sort(tasks.begin(), tasks.end(),
              [](const SortTask& a, const SortTask& b) { return a.keys.size() > b.keys.size(); });
    runTasks(tasks.size(), threads, [&](std::size_t t) {
        const SortTask& task = tasks[t];
        const int first = task.bit >= 0 ? task.bit : firstVaryingBit(task.keys);
        radixSort(task.keys, task.spare, task.toSpare, first, 0, before, nameOf);
    });
}

} // namespace

FileTree::FileTree(std::string rootPath, std::int64_t maxNodes, std::uint64_t maxNamePoolBytes)
    : rootPath_(std::move(rootPath)), maxNodes_(maxNodes), maxNamePoolBytes_(maxNamePoolBytes) {}

std::size_t FileTree::checked(NodeIndex node) const {
    if (node < 0 || static_cast<std::size_t>(node) >= parents_.size())
        throw std::out_of_range("node index outside the tree");
    return static_cast<std::size_t>(node);
}

std::uint64_t FileTree::size(NodeIndex node) const {
    return totalSizes_[checked(node)];
}
std::uint64_t FileTree::ownSize(NodeIndex node) const {
    return ownSizes_[checked(node)];
}
std::int64_t FileTree::itemCount(NodeIndex node) const {
    return itemCounts_[checked(node)];
}
NodeKind FileTree::kind(NodeIndex node) const {
    return kinds_[checked(node)];
}
NodeFlags FileTree::flags(NodeIndex node) const {
    return flagBits_[checked(node)];
}

std::optional<NodeIndex> FileTree::parent(NodeIndex node) const {
    const NodeIndex p = parents_[checked(node)];
    if (p < 0)
        return std::nullopt;
    return p;
}

std::string_view FileTree::nameBytes(NodeIndex node) const {
    const std::size_t i = checked(node);
    return {namePool_.data() + nameOffsets_[i], nameLengths_[i]};
}

std::string FileTree::name(NodeIndex node) const {
    return repairUtf8(nameBytes(node));
}

std::vector<NodeIndex> FileTree::children(NodeIndex node) const {
    const std::size_t i = checked(node);
    std::vector<NodeIndex> result;
    const std::int32_t n = childCounts_[i];
    if (n <= 0)
        return result;
    result.reserve(static_cast<std::size_t>(n));
    const NodeIndex first = firstChildren_[i];
    for (std::int32_t k = 0; k < n; ++k) {
        const NodeIndex child = first + k;
        if (!flagBits_[checked(child)].contains(NodeFlags::removed))
            result.push_back(child);
    }
    return result;
}

bool FileTree::hasChildren(NodeIndex node) const {
    const std::size_t i = checked(node);
    const NodeIndex first = firstChildren_[i];
    for (std::int32_t k = 0; k < childCounts_[i]; ++k) {
        if (!flagBits_[checked(first + k)].contains(NodeFlags::removed))
            return true;
    }
    return false;
}

const std::vector<NodeIndex>& FileTree::sortedChildren(NodeIndex node) {
    checked(node);
    if (const auto it = sortedCache_.find(node); it != sortedCache_.end())
        return it->second;
    // Larger first; equal sizes by unsigned name bytes (a prefix first); index
    // order for the rest.
    const auto n =
        static_cast<std::size_t>(std::max(childCounts_[static_cast<std::size_t>(node)], 0));
    const NodeIndex first = firstChildren_[static_cast<std::size_t>(node)];
    // The keys of the children still there. A large folder's are made on
    // several threads, each its own run of the children, in buffers left
    // uninitialised: zeroing them first would cost as much as the sort.
    const unsigned threads = n < parallelSortAbove ? 1 : sortThreads();
    const std::unique_ptr<SortKey[]> keys(new SortKey[n]);
    const std::unique_ptr<SortKey[]> scratch(new SortKey[n]);
    const auto runStart = [&](std::size_t r) { return n * r / threads; };
    std::vector<std::size_t> kept(threads);
    std::vector<KeySpread> spreads(threads);
    runTasks(threads, threads, [&](std::size_t r) {
        std::size_t out = runStart(r);
        KeySpread local;
        for (std::size_t k = runStart(r); k < runStart(r + 1); ++k) {
            const NodeIndex child = first + static_cast<NodeIndex>(k);
            const std::size_t i = checked(child);
            if (flagBits_[i].contains(NodeFlags::removed))
                continue;
            keys[out] = {totalSizes_[i], namePrefix(nameBytes(child)), child};
            local.add(keys[out++]);
        }
        spreads[r] = local;
        kept[r] = out - runStart(r);
    });
    std::size_t count = 0;
    KeySpread spread;
    for (std::size_t r = 0; r < threads; ++r) {
        if (count != runStart(r))
            std::memmove(&keys[count], &keys[runStart(r)], kept[r] * sizeof(SortKey));
        count += kept[r];
        spread.add(spreads[r]);
    }
    // The index as the last key makes the order total, so the unstable sort
    // gives the stable order.
    const auto before = [this](const SortKey& a, const SortKey& b) {
        if (a.size != b.size)
            return a.size > b.size;
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix;
        return nameOrderBefore(nameBytes(a.index), a.index, nameBytes(b.index), b.index);
    };
    sortKeys(std::span(keys.get(), count), std::span(scratch.get(), count),
             spread.firstVaryingBit(), before,
             [this](NodeIndex child) { return nameBytes(child); });
    std::vector<NodeIndex> list;
    list.reserve(count);
    for (std::size_t k = 0; k < count; ++k)
        list.push_back(keys[k].index);
    return sortedCache_.emplace(node, std::move(list)).first->second;
}

bool FileTree::sortsBefore(NodeIndex a, NodeIndex b) const {
    const std::uint64_t sa = totalSizes_[checked(a)];
    const std::uint64_t sb = totalSizes_[checked(b)];
    if (sa != sb)
        return sa > sb;
    return nameOrderBefore(nameBytes(a), a, nameBytes(b), b);
}

bool FileTree::isAlive(NodeIndex node) const {
    NodeIndex n = node;
    while (n >= 0) {
        const std::size_t i = checked(n);
        if (flagBits_[i].contains(NodeFlags::removed))
            return false;
        n = parents_[i];
    }
    return true;
}

bool FileTree::isAncestor(NodeIndex ancestor, NodeIndex of) const {
    checked(ancestor);
    NodeIndex b = of;
    while (b > ancestor) {
        const NodeIndex p = parents_[checked(b)];
        if (p == -1)
            break;
        b = p;
    }
    return b == ancestor;
}

std::vector<NodeIndex> FileTree::ancestry(NodeIndex node) const {
    std::vector<NodeIndex> chain;
    for (NodeIndex n = node; n >= 0; n = parents_[checked(n)])
        chain.push_back(n);
    std::reverse(chain.begin(), chain.end());
    return chain;
}

std::optional<std::string> FileTree::fileSystemPath(NodeIndex node) const {
    const std::vector<NodeIndex> chain = ancestry(node);
    for (const NodeIndex n : chain) {
        if (kinds_[static_cast<std::size_t>(n)] == NodeKind::synthetic)
            return std::nullopt;
    }
    std::string result = rootPath_;
    for (std::size_t k = 1; k < chain.size(); ++k) {
        if (result.empty() || result.back() != '/')
            result.push_back('/');
        result.append(nameBytes(chain[k]));
    }
    return result;
}

std::optional<std::string> FileTree::path(NodeIndex node) const {
    auto bytes = fileSystemPath(node);
    if (!bytes)
        return std::nullopt;
    return repairUtf8(*bytes);
}

std::optional<FileURL> FileTree::url(NodeIndex node) const {
    auto bytes = fileSystemPath(node);
    if (!bytes)
        return std::nullopt;
    return FileURL{std::move(*bytes), kind(node) == NodeKind::directory};
}

void FileTree::remove(std::span<const NodeIndex> nodes) {
    for (const NodeIndex node : nodes) {
        if (node == root || !isAlive(node))
            continue;
        const std::size_t i = checked(node);
        const std::uint64_t s = totalSizes_[i];
        const std::uint32_t c = itemCounts_[i];
        flagBits_[i].insert(NodeFlags::removed);
        for (NodeIndex a = parents_[i]; a >= 0; a = parents_[static_cast<std::size_t>(a)]) {
            totalSizes_[static_cast<std::size_t>(a)] -= s;
            itemCounts_[static_cast<std::size_t>(a)] -= c + 1u;
        }
    }
    sortedCache_.clear();
}

bool FileTree::canAppend(std::size_t nameLength) const {
    return count() < maxNodes_ &&
           namePool_.size() + std::min(nameLength, maxNameLength) <= maxNamePoolBytes_;
}

std::optional<NodeIndex> FileTree::appendNode(std::string_view name, NodeIndex parent,
                                              NodeKind kind, std::uint64_t size, NodeFlags flags) {
    if (count() >= maxNodes_ || namePool_.size() >= maxNamePoolBytes_)
        return std::nullopt;
    const auto index = static_cast<NodeIndex>(count());
    const std::size_t length = std::min(name.size(), maxNameLength);
    nameOffsets_.push_back(static_cast<std::uint32_t>(namePool_.size()));
    namePool_.append(name.data(), length);
    nameLengths_.push_back(static_cast<std::uint16_t>(length));
    parents_.push_back(parent);
    firstChildren_.push_back(0);
    childCounts_.push_back(0);
    ownSizes_.push_back(size);
    totalSizes_.push_back(size);
    itemCounts_.push_back(0);
    kinds_.push_back(kind);
    flagBits_.push_back(flags);
    return index;
}

std::size_t FileTree::nodeRoom() const {
    return static_cast<std::size_t>(std::max<std::int64_t>(maxNodes_ - count(), 0));
}

std::uint64_t FileTree::nameRoom() const {
    return namePool_.size() < maxNamePoolBytes_ ? maxNamePoolBytes_ - namePool_.size() : 0;
}

std::optional<NodeIndex> FileTree::appendNodes(NodeIndex parent, std::string_view names,
                                               std::span<const NewNode> nodes) {
    const std::size_t n = nodes.size();
    std::size_t nameBytes = 0;
    for (const NewNode& node : nodes)
        nameBytes += node.nameLength;
    if (n > nodeRoom() || nameBytes > nameRoom() || nameBytes > names.size())
        return std::nullopt;
    const auto first = static_cast<NodeIndex>(count());
    auto offset = static_cast<std::uint32_t>(namePool_.size());
    namePool_.append(names.data(), nameBytes);
    std::uint32_t* offsets = nameOffsets_.extend(n);
    std::uint16_t* lengths = nameLengths_.extend(n);
    NodeKind* kinds = kinds_.extend(n);
    NodeFlags* flags = flagBits_.extend(n);
    std::uint64_t* ownSizes = ownSizes_.extend(n);
    for (std::size_t k = 0; k < n; ++k) {
        const NewNode& node = nodes[k];
        offsets[k] = offset;
        offset += node.nameLength;
        lengths[k] = node.nameLength;
        kinds[k] = node.kind;
        flags[k] = node.flags;
        ownSizes[k] = node.size;
    }
    totalSizes_.append(ownSizes, n);
    std::fill_n(parents_.extend(n), n, parent);
    std::fill_n(firstChildren_.extend(n), n, 0);
    std::fill_n(childCounts_.extend(n), n, 0);
    std::fill_n(itemCounts_.extend(n), n, 0u);
    return first;
}

void FileTree::setChildRun(NodeIndex node, NodeIndex firstChild, std::int32_t childCount) {
    const std::size_t i = checked(node);
    firstChildren_[i] = firstChild;
    childCounts_[i] = childCount;
}

void FileTree::insertFlags(NodeIndex node, NodeFlags flags) {
    flagBits_[checked(node)].insert(flags);
}

void FileTree::reserve(std::size_t nodes, std::size_t nameBytes) {
    namePool_.reserve(nameBytes);
    nameOffsets_.reserve(nodes);
    nameLengths_.reserve(nodes);
    parents_.reserve(nodes);
    firstChildren_.reserve(nodes);
    childCounts_.reserve(nodes);
    ownSizes_.reserve(nodes);
    totalSizes_.reserve(nodes);
    itemCounts_.reserve(nodes);
    kinds_.reserve(nodes);
    flagBits_.reserve(nodes);
}

void FileTree::computeTotals() {
    const std::size_t n = parents_.size();
    if (n == 0)
        return;
    std::memcpy(totalSizes_.data(), ownSizes_.data(), n * sizeof(std::uint64_t));
    std::fill(itemCounts_.begin(), itemCounts_.end(), 0u);
    // A folder's entries are appended long after the folder itself, so the
    // parent's totals are a cache miss at the start of every run: fetch them
    // a few runs ahead.
    constexpr std::size_t ahead = 1024;
    for (std::size_t j = n; j-- > 1;) {
        if (j > ahead) {
            const auto q = static_cast<std::size_t>(parents_[j - ahead]);
            __builtin_prefetch(&totalSizes_[q], 1);
            __builtin_prefetch(&itemCounts_[q], 1);
        }
        if (flagBits_[j].contains(NodeFlags::removed))
            continue;
        const auto p = static_cast<std::size_t>(parents_[j]);
        totalSizes_[p] += totalSizes_[j];
        itemCounts_[p] += itemCounts_[j] + 1u;
    }
    sortedCache_.clear();
}

void FileTree::setHiddenSpace(std::uint64_t bytes) {
    if (!hiddenSpaceNode_)
        return;
    const std::size_t h = checked(*hiddenSpaceNode_);
    if (bytes > 0) {
        ownSizes_[h] = bytes;
        totalSizes_[h] = bytes;
        totalSizes_[root] += bytes;
    } else {
        flagBits_[h].insert(NodeFlags::removed);
        itemCounts_[root] -= 1u;
    }
    sortedCache_.clear();
}

} // namespace DiskCore
