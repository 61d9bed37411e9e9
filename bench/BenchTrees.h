/*
 * A seeded splitmix64 generator supplies file sizes and names to two builders that fill a FileTree
 * node by node. Each builder appends a folder's subfolders and files back to back, then hands
 * setChildRun the folder, the first child's index and the count. computeTotals runs only once
 * every node is in. Fixed seeds make every run build the same trees.
 */
#pragma once

// Trees built in memory for the benchmarks, from a fixed seed: a folder with
// 1,000,000 files, and a tree shaped like the large scan fixture (80,000
// folders 14 levels deep, 1,000,000 files, five flat folders of 8,000 to
// 30,000 files).

#include "core/FileTree.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace BenchTrees {

using namespace DiskCore;

// splitmix64: small, fast and the same on every machine.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        // Each call moves the state on by a fixed increment, then mixes a copy of it through two
        // xor-shift and multiply rounds.
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // n must be above zero.
    std::uint64_t below(std::uint64_t n) { return next() % n; }

private:
    std::uint64_t state_;
};

// Heavy-tailed allocated sizes in 4 KiB blocks, a few empty files among them.
inline std::uint64_t fileSize(Random& random) {
    // About one file in a hundred is empty.
    if (random.below(100) == 0)
        return 0;
    // The scale runs from 2^12 to 2^31, its exponent drawn evenly, so small files are common and
    // huge ones rare.
    const std::uint64_t scale = std::uint64_t{1} << (12 + random.below(20));
    // Adding one block and clearing the low 12 bits makes a nonempty file at least 4096 bytes: a
    // draw of 5000 gives 9096, rounded down to 8192.
    return (random.below(scale) + 4096) & ~std::uint64_t{4095};
}

inline std::string fileName(Random& random, std::uint64_t serial) {
    static constexpr std::array<const char*, 24> extensions{
        "jpg", "JPG",  "png", "txt", "h",  "cpp", "o",   "so",  "mp4",   "MOV",  "pdf",   "zip",
        "gz",  "json", "xml", "js",  "py", "log", "dat", "bin", "plist", "Jpeg", "swift", "car"};
    const std::uint64_t pick = random.below(100);
    // Picks 0 and 1 give hidden names; every pick below 12 gets no extension, so 12 names in 100
    // have none.
    std::string name = (pick < 2 ? ".f" : "f") + std::to_string(serial);
    if (pick >= 12)
        name += std::string(".") + extensions[random.below(extensions.size())];
    return name;
}

inline std::unique_ptr<FileTree> flatTree(std::int64_t files) {
    auto tree = std::make_unique<FileTree>("/flat");
    Random random(1);
    tree->appendNode("flat", -1, NodeKind::directory, 0, {});
    // Twenty 4 TiB files take about half of the space, so the first ring shows them.
    for (std::int64_t i = 0; i < files; ++i)
        tree->appendNode(fileName(random, static_cast<std::uint64_t>(i)), 0, NodeKind::file,
                         i % 50'000 == 0 ? std::uint64_t{1} << 42 : fileSize(random), {});
    // The root is node 0; its files are nodes 1 through `files`, one contiguous run.
    tree->setChildRun(0, 1, static_cast<std::int32_t>(files));
    tree->computeTotals();
    return tree;
}

struct LargeTree {
    std::unique_ptr<FileTree> tree;
    std::vector<NodeIndex> flatFolders;
};

// Folders are generated level by level, each hung below a random folder of the
// level above; files go to random folders, except the flat folders' own.
inline LargeTree largeTree() {
    // These add up to 80,000 folders, the root included.
    static constexpr std::array<int, 14> foldersPerLevel{
        1, 12, 60, 240, 800, 2000, 4500, 8000, 12000, 14000, 14000, 12000, 8000, 4387};
    static constexpr std::array<int, 5> flatSizes{8000, 12000, 17000, 24000, 30000};
    static constexpr std::array<int, 5> flatLevels{3, 5, 7, 9, 11};
    constexpr int totalFiles = 1'000'000;

    Random random(2);
    // Folder k's subfolders, by generator index; the root is 0 and each new folder takes the next
    // index, so each level fills a contiguous range.
    std::vector<std::vector<int>> subfolders(1);
    std::vector<int> level{0};
    std::vector<int> firstOfLevel{0};
    for (std::size_t l = 1; l < foldersPerLevel.size(); ++l) {
        const int above = firstOfLevel.back();
        const int aboveCount = foldersPerLevel[l - 1];
        firstOfLevel.push_back(static_cast<int>(subfolders.size()));
        for (int k = 0; k < foldersPerLevel[l]; ++k) {
            // Drawn from the level above's range, so the tree is exactly 14 levels deep.
            const int parent = above + static_cast<int>(random.below(aboveCount));
            subfolders[static_cast<std::size_t>(parent)].push_back(
                static_cast<int>(subfolders.size()));
            subfolders.emplace_back();
            level.push_back(static_cast<int>(l));
        }
    }
    const auto folders = subfolders.size();
    std::vector<int> filesIn(folders, 0);
    std::vector<int> flat;
    int placed = 0;
    for (std::size_t k = 0; k < flatSizes.size(); ++k) {
        // The eighth folder of its level; level 3, the smallest used, has 240 folders, so +7 stays
        // inside it.
        const int folder = firstOfLevel[static_cast<std::size_t>(flatLevels[k])] + 7;
        filesIn[static_cast<std::size_t>(folder)] = flatSizes[k];
        flat.push_back(folder);
        placed += flatSizes[k];
    }
    // The other 909,000 files go to random folders, redrawn whenever a flat folder is hit.
    for (; placed < totalFiles; ++placed) {
        std::size_t folder;
        do {
            folder = random.below(folders);
        } while (std::find(flat.begin(), flat.end(), static_cast<int>(folder)) != flat.end());
        ++filesIn[folder];
    }

    LargeTree result{std::make_unique<FileTree>("/large"), {}};
    FileTree& tree = *result.tree;
    // Room for all 1,080,000 nodes up front.
    tree.reserve(folders + totalFiles, (folders + totalFiles) * 12);
    std::vector<NodeIndex> nodeOf(folders, -1);
    nodeOf[0] = *tree.appendNode("large", -1, NodeKind::directory, 0, {});
    // Breadth-first: a folder's subfolders and files are appended together, so its children start
    // at `first` and run unbroken.
    std::vector<int> queue{0};
    std::uint64_t serial = 0;
    for (std::size_t q = 0; q < queue.size(); ++q) {
        const int folder = queue[q];
        const NodeIndex node = nodeOf[static_cast<std::size_t>(folder)];
        NodeIndex first = static_cast<NodeIndex>(tree.count());
        std::int32_t count = 0;
        for (const int sub : subfolders[static_cast<std::size_t>(folder)]) {
            nodeOf[static_cast<std::size_t>(sub)] =
                *tree.appendNode("d" + std::to_string(sub), node, NodeKind::directory, 0, {});
            queue.push_back(sub);
            ++count;
        }
        for (int f = 0; f < filesIn[static_cast<std::size_t>(folder)]; ++f, ++count)
            tree.appendNode(fileName(random, serial++), node, NodeKind::file, fileSize(random), {});
        // A folder with neither subfolders nor files gets no run.
        if (count > 0)
            tree.setChildRun(node, first, count);
    }
    tree.computeTotals();
    for (const int folder : flat)
        result.flatFolders.push_back(nodeOf[static_cast<std::size_t>(folder)]);
    return result;
}

} // namespace BenchTrees
