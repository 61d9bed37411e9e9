// Times the choice and batching of folders for the AI review on a tree of
// 5,000,000 nodes built in memory, the way the review runner calls them.
//
// Usage: triage_bench [nodes] [repeats]

#include "bench/BenchArguments.h"
#include "core/FileTree.h"
#include "core/ProtectionPolicy.h"
#include "core/SafeMarks.h"
#include "core/TriageOutline.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <random>
#include <string>
#include <vector>

using namespace DiskCore;

namespace {

using Clock = std::chrono::steady_clock;

// Converts the time since `start` to milliseconds as a double, so sub-millisecond steps such as
// batching stay visible.
double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A home-like tree: wide at the top, narrower further down, a handful of files
// per folder with sizes from 4 KiB to 8 MiB. Folders are filled breadth-first,
// each one's entries appended as one run, until the node budget is spent.
void build(FileTree& tree, std::int64_t budget) {
    // Each file takes one of these twelve suffixes, chosen at random.
    static const char* const extensions[] = {".jpg", ".mov", ".txt", ".o",     ".log", ".json",
                                             ".png", ".zip", ".dmg", ".cache", "",     ".db"};
    // A fixed seed makes every run with the same node budget build the same tree, so timings can
    // be compared between runs.
    std::mt19937_64 random(20240611);
    // Reserves for the whole budget before any node is appended; the second figure is twelve per
    // node.
    tree.reserve(static_cast<std::size_t>(budget), static_cast<std::size_t>(budget) * 12);
    // The first node appended is taken as the root: the queue below starts from FileTree::root.
    tree.appendNode("Bench", -1, NodeKind::directory, 0, {});

    struct Folder {
        NodeIndex index;
        int depth;
    };
    // A queue of folders still to fill, which gives the breadth-first order: a folder's children
    // are filled only after every folder above them.
    std::deque<Folder> folders{{FileTree::root, 0}};
    std::string name;
    // Ends when the budget is spent or when no folder is left to fill, which can happen early if
    // every queued folder draws zero subfolders.
    while (!folders.empty() && tree.count() < budget) {
        const Folder folder = folders.front();
        folders.pop_front();
        // The root gets up to 8 subfolders, depths 1 to 3 up to 9, and deeper folders up to 5, so
        // the tree thins out as it goes down.
        const int maxFolders = folder.depth == 0 ? 8 : (folder.depth < 4 ? 9 : 5);
        // Taking the remainder of maxFolders + 1 gives 0 to maxFolders inclusive, for example 0 to
        // 8 at the root.
        const auto subfolders = static_cast<int>(random() % (maxFolders + 1));
        const auto files = static_cast<int>(random() % 24);
        const std::int64_t room = budget - tree.count();
        // Clipped to the budget left. With room 5, 3 subfolders and 10 files, only 5 entries are
        // made: all 3 folders, since they come first, and then 2 files.
        const auto total = static_cast<int>(std::min<std::int64_t>(subfolders + files, room));
        NodeIndex first = -1;
        for (int k = 0; k < total; ++k) {
            const bool isFolder = k < subfolders;
            // Names are unique within a folder because each k is used once.
            name = (isFolder ? "dir" : "file") + std::to_string(k);
            if (!isFolder)
                name += extensions[random() % std::size(extensions)];
            // 4096 shifted left by 0 to 11 gives 4 KiB up to 8 MiB. Folders start at 0, and
            // computeTotals fills in their sizes later.
            const std::uint64_t size = isFolder ? 0 : (std::uint64_t{4096} << (random() % 12));
            const NodeIndex child = *tree.appendNode(
                name, folder.index, isFolder ? NodeKind::directory : NodeKind::file, size, {});
            // Remembers the first child's index, which is where the run that setChildRun records
            // begins.
            if (first < 0)
                first = child;
            if (isFolder)
                folders.push_back({child, folder.depth + 1});
        }
        // A folder's entries are appended one after another with nothing in between, so they form
        // one contiguous run starting at `first`. Folders that drew no entries get no run.
        if (total > 0)
            tree.setChildRun(folder.index, first, total);
    }
    // Runs once every node exists, so folder totals include every file below them.
    tree.computeTotals();
}

// Takes the vector by value and sorts the copy. For an even count it returns the upper of the two
// middle values.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    const auto line =
        parseBenchNumbers(argc, argv, {"triage_bench", "[NODES] [REPEATS]"}, 1, 100'000'000, 2);
    // When no numbers come back, the returned status becomes the exit code.
    if (!line.arguments)
        return line.status;
    const std::vector<std::int64_t>& numbers = *line.arguments;
    // With no arguments the bench uses 5,000,000 nodes and 5 repeats.
    const std::int64_t nodes = numbers.size() > 0 ? numbers[0] : 5'000'000;
    const int repeats = numbers.size() > 1 ? static_cast<int>(numbers[1]) : 5;

    FileTree tree("/home/bench");
    const Clock::time_point buildStart = Clock::now();
    build(tree, nodes);
    std::printf("tree: %lld nodes, %.1f GB, built in %.0f ms\n",
                static_cast<long long>(tree.count()), static_cast<double>(tree.totalSize()) / 1e9,
                millisecondsSince(buildStart));

    const ProtectionPolicy policy = ProtectionPolicy::forHost("/home/bench");
    const SuggestionExclusions excluded{{"/home/bench/dir1/dir2", "/home/bench/dir3/dir0/dir4"}};

    std::vector<double> makeTimes, batchTimes;
    std::vector<TriageCandidate> candidates;
    std::size_t batchCount = 0;
    // Each repeat times make and batches separately. Only the candidates and batch count from the
    // last repeat are printed.
    for (int r = 0; r < repeats; ++r) {
        Clock::time_point start = Clock::now();
        candidates = TriageOutline::make(tree, policy, excluded, TriageOutline::defaultMinSize, 600,
                                         12, FileTree::root);
        makeTimes.push_back(millisecondsSince(start));
        start = Clock::now();
        batchCount = TriageOutline::batches(candidates, tree, 150).size();
        batchTimes.push_back(millisecondsSince(start));
    }
    std::printf("make: %zu candidates, median %.2f ms (min %.2f)\n", candidates.size(),
                median(makeTimes), *std::min_element(makeTimes.begin(), makeTimes.end()));
    std::printf("batches of 150: %zu batches, median %.3f ms (min %.3f)\n", batchCount,
                median(batchTimes), *std::min_element(batchTimes.begin(), batchTimes.end()));

    // Batching at scale: every folder of the tree as a candidate.
    std::vector<TriageCandidate> everyFolder;
    // Starting at index 1 leaves out the first node, which is the root built above.
    for (NodeIndex n = 1; n < tree.count(); ++n) {
        if (tree.isDirectory(n))
            everyFolder.push_back({n, tree.size(n), tree.itemCount(n), {}});
    }
    // A single timing, not repeated like the ones above.
    const Clock::time_point start = Clock::now();
    const std::size_t bigBatches = TriageOutline::batches(everyFolder, tree, 150).size();
    std::printf("batches of 150 over all %zu folders: %zu batches in %.0f ms\n", everyFolder.size(),
                bigBatches, millisecondsSince(start));

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss is divided by 1024 on the reading that it counts kilobytes.
    std::printf("peak resident memory: %.0f MiB\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
    return 0;
}
