// Times the derived views of a tree built in memory: sorted children with the
// chart slice, and per-extension statistics. Not a test; run it by hand:
//
//     build/bench/chart_bench
//
// Trees: a folder with 1,000,000 files, and a tree shaped like the large scan
// fixture (80,000 folders 14 levels deep, 1,000,000 files, five flat folders
// of 8,000 to 30,000 files). Both are generated from a fixed seed.

#include "bench/BenchArguments.h"
#include "bench/BenchTrees.h"
#include "core/ChartSlice.h"
#include "core/FileTree.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace DiskCore;
using namespace BenchTrees;

namespace {

// Best and median of several runs; `prepare` runs untimed before each one.
void report(const char* what, int runs, const std::function<void()>& prepare,
            const std::function<void()>& work) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        prepare();
        times.push_back(millisecondsOf(work));
    }
    std::sort(times.begin(), times.end());
    std::printf("%-58s best %8.2f ms   median %8.2f ms\n", what, times.front(),
                times[times.size() / 2]);
}

void benchFocus(const char* label, FileTree& tree, NodeIndex focus) {
    const auto emptyCache = [&tree] { tree.computeTotals(); };
    const auto nothing = [] {};
    ChartSlice slice;
    std::string line;
    line = std::string(label) + ": sortedChildren, first call";
    report(line.c_str(), 5, emptyCache, [&] { (void)tree.sortedChildren(focus); });
    line = std::string(label) + ": ChartSlice::make, first call";
    report(line.c_str(), 5, emptyCache, [&] { slice = ChartSlice::make(tree, focus, 4); });
    line = std::string(label) + ": ChartSlice::make, cached";
    report(line.c_str(), 20, nothing, [&] { slice = ChartSlice::make(tree, focus, 4); });
    std::printf("    %zu segments in %zu rings\n", slice.segments.size(), slice.rings.size());
}

} // namespace

int main(int argc, char** argv) {
    if (const auto line = parseBenchNumbers(argc, argv, {"chart_bench", ""}, 0, 0, 0);
        !line.arguments)
        return line.status;
    std::unique_ptr<FileTree> flat;
    std::printf("building a folder of 1,000,000 files: %.0f ms\n",
                millisecondsOf([&] { flat = flatTree(1'000'000); }));
    benchFocus("1,000,000 children", *flat, FileTree::root);
    flat.reset();

    LargeTree large;
    std::printf("building the large tree: %.0f ms\n", millisecondsOf([&] { large = largeTree(); }));
    FileTree& tree = *large.tree;
    std::int64_t folders = 0;
    std::int64_t deepest = 0;
    for (NodeIndex n = 0; n < tree.count(); ++n) {
        folders += tree.isDirectory(n) ? 1 : 0;
        if (n == tree.count() - 1 || tree.kind(n) == NodeKind::file)
            deepest = std::max<std::int64_t>(
                deepest, static_cast<std::int64_t>(tree.ancestry(n).size() - 1));
    }
    std::printf("    %lld nodes, %lld folders, %lld levels\n", static_cast<long long>(tree.count()),
                static_cast<long long>(folders), static_cast<long long>(deepest));
    benchFocus("large tree root", tree, FileTree::root);
    benchFocus("large tree, flat folder of 30,000", tree, large.flatFolders.back());

    std::vector<ExtensionStat> rows;
    report(
        "large tree: extensionStats(root, 10, 200,000)", 5, [] {},
        [&] { rows = tree.extensionStats(FileTree::root, 10, 200'000); });
    for (const ExtensionStat& row : rows)
        std::printf("    %-16s %14llu bytes %8lld files\n", row.name.c_str(),
                    static_cast<unsigned long long>(row.size), static_cast<long long>(row.count));
    report(
        "large tree: extensionStats(root, 3, 2,000)", 5, [] {},
        [&] { rows = tree.extensionStats(FileTree::root, 3, 2'000); });
    return 0;
}
